// A header of the host interface naming a type of the stand-in host.
#include "qnworld/qnstandin/ScanSource.h"
