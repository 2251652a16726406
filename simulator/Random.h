#pragma once
#include <cstdint>
#include <random>

namespace qnworld::sim {

// Reproducible random numbers. std::mt19937_64's output sequence is fixed by
// the standard; the distributions of the standard library are not, so the
// uniform and normal variates are derived here, and a seed gives the same
// numbers with every compiler and library version.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1), 53 random bits.
    double uniform();
    // Standard normal (mean 0, sigma 1), by the polar Box-Muller method.
    double normal();

private:
    std::mt19937_64 engine_;
    bool hasSpare_ = false;
    double spare_ = 0.0;
};

}  // namespace qnworld::sim
