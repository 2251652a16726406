#pragma once
#include <Eigen/Core>
#include <cstddef>
#include <string>
#include <vector>

namespace qnworld::sensorfile {

// Content of a sensor position file (docs/sensor-position-file.md): the
// sensors "AngleZ" (unit "rad") and "PosXYZ" (unit "m"), "Flag" (unit
// "flag") when `flags` holds a value per sample, "AngleX" and "AngleY"
// (unit "rad") when `rolls` and `pitches` hold one; all in use, with time
// synchronisation at the clock time h:m:s; samples that share their times;
// and, when `pps`, a PPS element whose window [windowStart, windowStop]
// marks samples (shown red when `ppsShow`) and re-bases the time when
// `ppsUseTime`. The defaults not named here give the simulator's file.
struct SensorFileContent {
    int hours = 0, minutes = 0;
    double seconds = 0.0;
    bool pps = true;
    bool ppsShow = true;
    bool ppsUseTime = false;
    double windowStart = 0.0, windowStop = 0.0;
    std::vector<double> times;               // sensor time base, seconds
    std::vector<double> angles;              // AngleZ, radians
    std::vector<Eigen::Vector3d> positions;  // PosXYZ, metres
    std::vector<int> flags;                  // empty: no Flag sensor
    std::vector<double> rolls;               // AngleX, radians; empty: no AngleX sensor
    std::vector<double> pitches;             // AngleY, radians; empty: no AngleY sensor
    // Writes <interpolation>linear</interpolation> under "sensors": readers
    // that know it interpolate the pose between samples.
    bool interpolateLinear = false;

    // Decimals of the numbers written; kShortest writes the shortest text
    // that reads back as the same double, so a file can carry values exactly.
    static constexpr int kShortest = -1;
    int timeDecimals = 6;      // sample times, the clock's seconds, the PPS window
    int angleDecimals = 10;    // AngleZ, AngleX and AngleY values
    int positionDecimals = 6;  // PosXYZ values
};

// The XML text (ASCII; numbers in fixed notation, independent of the
// locale). `times`, `angles` and `positions` must be of one length, and so
// must `flags`, `rolls` and `pitches` unless empty. The data groups are in the plain form
// the reader takes on its fast path, so the reader reads the text whole
// when it holds at most maxSamples(flags) samples and no number longer than
// limits::kMaxPlainValueBytes (ReaderLimits.h).
std::string sensorFileText(const SensorFileContent& content);

// The most samples a text of sensorFileText may hold for the reader: one
// data group per sensor, with or without the Flag sensor's (and with or
// without the AngleX and AngleY sensors').
std::size_t maxSamples(bool withFlags);
std::size_t maxSamples(bool withFlags, bool withAttitude);

}  // namespace qnworld::sensorfile
