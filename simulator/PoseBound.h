#pragma once
#include "simulator/Simulator.h"

namespace qnworld::sim {

// The largest point error a correct georeferencing with poses interpolated
// between samples may leave in a simulated run, and the terms it is made of
// (docs/simulated-scene.md, "The bound of the interpolated pose"). Lengths
// in metres, times in seconds, angles in radians.
struct PoseBound {
    double interval = 0.0;             // h: the longest time between neighbouring samples
    double acceleration = 0.0;         // largest |p''| of the platform's position
    double angularAcceleration = 0.0;  // largest |w'| of its body angular velocity
    double angularRate = 0.0;          // largest |w|
    double velocityJump = 0.0;         // largest jump of p' where the path's pieces meet
    double angularJump = 0.0;          // largest jump of w there
    double reach = 0.0;                // farthest point from the platform's reference
    double encoder = 0.0;              // the mid-line encoder count's share, or 0
    double bound = 0.0;
};

// From the options as simulate() takes them, the faults applied; the
// run's motion is evaluated numerically over its whole time span.
PoseBound interpolatedPoseBound(const SimulationOptions& options);

}  // namespace qnworld::sim
