#pragma once

// The plug-in is built with hidden visibility; QNWORLD_API marks what the
// host may call. Every part of the library (plug-in object, sensors, level,
// encoder) marks its exported names with it, so this header depends on none
// of them.
#if defined(QNWORLD_BUILDING)
#define QNWORLD_API __attribute__((visibility("default")))
#else
#define QNWORLD_API
#endif
