// The sensors layer reaching up into the plug-in's public headers.
#include "qnworld/plugin/DynamicWorld.h"
