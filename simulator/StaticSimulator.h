#pragma once
#include <cstdint>
#include <string>

#include "qnworld/qns/QNSHeader.h"
#include "simulator/Random.h"
#include "simulator/Simulator.h"

namespace qnworld::sim {

// A fault in the header's inclination items; each one makes a correct
// levelling miss the floor tolerance.
enum class StaticFault {
    eNone,
    eYawOffsetSign,  // item 22961 written with the wrong sign
    eTiltSign        // roll and pitch of every set stored without the header's sign inversion
};

// A static scan of a room (docs/simulated-scene.md): a profiler on a head
// that turns half a turn about the instrument's axis, one profile per step,
// the instrument standing tilted. Angles in degrees as a user gives them.
struct StaticOptions {
    int lines = 1200;               // profiles over half a turn of the head
    int pointsPerLine = 720;        // points of one full-circle profile
    double tiltDeg = 0.42;          // the instrument's true tilt
    double tiltAzimuthDeg = 128.0;  // of the horizontal axis it is tilted about
    double tiltNoiseDeg = 0.002;    // inclination sensor, 1 sigma per axis reading
    double axisAngleDeg = 89.95;    // between the sensor's axes (item 22960)
    double yawOffsetDeg = 12.0;     // of the sensor's yaw (item 22961)
    bool thirdSet = true;           // write set 2 (the head back at its start)
    double rangeNoise = 0.0;        // metres, 1 sigma
    std::uint64_t seed = 1;
    StaticFault fault = StaticFault::eNone;
};

// False with a one-line error starting "bad simulation option: ".
bool checkStaticOptions(const StaticOptions& options, std::string& error);

// Writes OUTDIR/<name>.qns, OUTDIR/<name>.user.qnpos (the head's turn as
// AngleZ samples, the instrument at the origin) and OUTDIR/<name>.truth.json
// (a StaticTruth), all three or none, as simulate() does. The same options
// give the same bytes. False with a one-line error.
bool simulateStatic(const StaticOptions& options, const std::string& outDir, SimulatedFiles& files,
                    std::string& error, const std::string& name = "scan");

// The header items of the instrument that levelling reads: item 1 (201),
// sets 0 and 1 and, with thirdSet, set 2 (items 22020-22022, 22120-22122,
// 22220-22222: the negated readings in degrees, their noise drawn from
// `random` in that order), the axis angle 22960 and the yaw offset 22961
// (degrees), with the options' fault.
void addInclinationItems(const StaticOptions& options, Random& random, QNSHeader& header);

// "none", "yaw-offset", "tilt-sign": the names on command lines and in the
// truth file.
const char* staticFaultName(StaticFault fault);

}  // namespace qnworld::sim
