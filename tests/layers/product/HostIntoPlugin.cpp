// A header of the host interface including the plug-in's sources.
#include "plugin/ReadSensors.h"
