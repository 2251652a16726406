/*
 * Draws uniforms from the engine and turns accepted pairs into two normals, the second kept for
 * the next call.
 */
#include "simulator/Random.h"

#include <cmath>

namespace qnworld::sim {

// 53 bits fit a double exactly, so nothing rounds up to 1.
double Random::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

double Random::normal() {
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    double u = 0.0, v = 0.0, s = 0.0;
    // Rejects s = 0 too, where log(s) / s has no finite value.
    do {
        u = 2.0 * uniform() - 1.0;
        v = 2.0 * uniform() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * factor;
    hasSpare_ = true;
    return u * factor;
}

}  // namespace qnworld::sim
