// The plug-in layer: its sources, its public headers and the layers under it.
#include "plugin/ReadSensors.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/SensorExternBase.h"
