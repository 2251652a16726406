// The sensors layer reaching up into the plug-in's sources.
#include "plugin/ReadSensors.h"
