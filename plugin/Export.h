#pragma once

// The plug-in is built with hidden visibility; QNWORLD_API marks what the
// host may call.
#if defined(QNWORLD_BUILDING)
#define QNWORLD_API __attribute__((visibility("default")))
#else
#define QNWORLD_API
#endif
