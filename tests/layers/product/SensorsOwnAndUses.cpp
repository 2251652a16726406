// Within the sensors layer: its own folder and the layers it uses.
#include "common/Angles.h"
#include "sensorfile/TimingFaults.h"
#include "sensors/SensorExternBase.h"
