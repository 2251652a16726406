// A header of the host interface including the plug-in's public headers.
#include "qnworld/plugin/DynamicWorld.h"
