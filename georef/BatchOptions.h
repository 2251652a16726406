#pragma once
#include <limits>
#include <string>

namespace qnworld::georef {

// What every scan of a batch run is made with, fixed when the run is planned, so that every
// piece and every later attempt of it makes the same clouds. Its text is part of each cloud's
// done record: a change of any of them makes the cloud again.
struct BatchOptions {
    bool allowUnmoved = false;                                // StrictOptions::allowUnmoved
    double maxGap = std::numeric_limits<double>::infinity();  // StrictOptions::maxGap
    bool failOutside = false;                                 // StrictOptions::failOutside
    bool las12 = false;  // LAS outputs as 1.2 (point format 3) instead of 1.4

    // One canonical line, the same for equal options on every host.
    std::string text() const;
};

}  // namespace qnworld::georef
