#pragma once
// Closed forms of the transverse Mercator on the GRS 80 ellipsoid (the one
// of ETRS89 and, to the millimetre, of WGS 84), independent of PROJ.
#include <cmath>

namespace tmtest {

constexpr double kDegree = 0.017453292519943295;
constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257222101;
constexpr double kE2 = kF * (2.0 - kF);

// Meridian convergence in radians (grid north's azimuth from true north),
// the series in the longitude from the central meridian; good to 1e-10 rad
// within a zone.
inline double convergence(double latitude, double longitude, double centralMeridian) {
    const double phi = latitude * kDegree, l = (longitude - centralMeridian) * kDegree;
    const double c2 = std::cos(phi) * std::cos(phi), t2 = std::tan(phi) * std::tan(phi);
    const double eta2 = kE2 / (1.0 - kE2) * c2;
    return l * std::sin(phi) *
           (1.0 + l * l * c2 / 3.0 * (1.0 + 3.0 * eta2 + 2.0 * eta2 * eta2) +
            std::pow(l, 4) * c2 * c2 / 15.0 * (2.0 - t2));
}

// Meridian arc from the equator, metres (Helmert's series to e^6).
inline double meridianArc(double latitude) {
    const double phi = latitude * kDegree, e4 = kE2 * kE2, e6 = e4 * kE2;
    return kA * ((1 - kE2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                 (3 * kE2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                 (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) -
                 35 * e6 / 3072 * std::sin(6 * phi));
}

}  // namespace tmtest
