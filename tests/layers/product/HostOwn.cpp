// A header of the host interface including another of the interface.
#include "qnworld/qns/QNSLinebyline.h"
