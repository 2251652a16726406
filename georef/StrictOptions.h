#pragma once
#include <limits>
#include <string>

namespace qnworld::georef {

// The rules under which a georeferencing run refuses a cloud that sensor
// samples did not place, or placed from too far away in time. The defaults
// are the strict ones.
struct StrictOptions {
    // A sensor position file read instead of the one beside the scan; empty:
    // the one beside the scan.
    std::string sensorFile;
    // Accept a cloud that no sensor sample moved (no file beside the scan,
    // or no synchronised track in it), with a warning. A file that exists
    // but cannot be read completely stays an error.
    bool allowUnmoved = false;
    // Seconds; a point whose nearest sample is farther away in time is left
    // out and counted. Infinite: no point is left out for its gap.
    double maxGap = std::numeric_limits<double>::infinity();
    // Fail when any point lies outside the samples' time span.
    bool failOutside = false;
    // Accept a cloud with points between two samples farther apart than the
    // gap bound (they take the nearest sample instead of the interpolated
    // pose), with a warning.
    bool allowGaps = false;
    // Run a track whose sample times fall back (and only that timing fault:
    // times that are not finite stay an error) with the nearest-sample
    // search, for a file its user has checked; the summary and the report
    // say so.
    bool allowFallingTimes = false;
};

}  // namespace qnworld::georef
