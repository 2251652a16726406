#pragma once
#include <cstdint>

#include "qnworld/Export.h"

// Exported for hosts that look it up; it has no behaviour.
class QNWORLD_API QNWorld {
public:
    void Init(const char* first, const char* second);
    // Leaves the three values as they are.
    void World(std::int32_t line, std::int32_t pixel, double& x, double& y, double& z);
    QNWorld& operator=(const QNWorld& other);
};
