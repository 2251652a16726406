#pragma once
#include <cstdint>
#include <string>

#include "qnworld/plugin/Georeferencing.h"

namespace qnworld::sim {

// A fault built into the simulated files; each one makes a correct
// georeferencing miss the accuracy tolerance.
enum class Fault {
    eNone,
    eSensorClockOffset,   // the samples' times are 0.1 s later than the declared clock says
    eHeadingSignFlipped,  // AngleZ samples written with the wrong sign
    ePpsEdgeLate,         // the PPS counter in the records steps one line late (implies PPS sync)
    eEncoderFactor,       // header item 23101 is 1 % too large (implies the encoder)
    // Faults of the road run only:
    eRollSignFlipped,   // AngleX samples written with the wrong sign
    ePitchSignFlipped,  // AngleY samples written with the wrong sign
    eLeverArm,          // the scan's registration has the lever arm's y the wrong way
    eSampleGap          // 0.5 s of samples in the curve left out
};

struct SimulationOptions {
    int lines = 3000;
    int pointsPerLine = 360;
    double speed = 3.0;         // m/s
    double lineRate = 100.0;    // profiles per second, at most 1000 (millisecond stamps)
    double sampleRate = 100.0;  // sensor samples per second
    // The sensor file's clock, or the scan's PPS pulses; a simulated scan is
    // always synchronised, so eNone is refused.
    qnworld::SyncKind sync = qnworld::SyncKind::eClock;
    double clockOffset = 12.5;  // s: sensor time = scan time + clockOffset
    bool encoder = false;       // encoder distance (items 23000/23100/23101 + count in records)
    double rangeNoise = 0.0;    // metres, 1 sigma
    std::uint64_t seed = 1;
    Fault fault = Fault::eNone;
    // Additions to the agreed interface.
    // Acquisition mode of the records: 14 or 16 (scanner type 16, PPS count
    // at record offset 8) or 114-116 / 214-216 (scanner type = mode, header
    // item 18 = 2, PPS count at offset 44).
    int acquisitionMode = 16;
    // Time stamp of the first line, ms; the default makes the 32-bit stamp
    // counter wrap 5 s into the scan.
    std::uint32_t firstStamp = 4294962296u;
    // The road run (docs/simulated-scene.md) instead of the tunnel: roll,
    // pitch and heading through a fixed scenario, the scanner mounted on the
    // platform, up to 30 m/s, samples at 10 .. 200 Hz.
    bool road = false;
    // Road run: each sample time moved by up to +- this many seconds
    // (uniform), at most a quarter of the sample interval; 0: none.
    double timingJitter = 0.0;
};

struct SimulatedFiles {
    std::string scan, sensors, truth;  // UTF-8 paths
    // Road runs only, else empty: the sensor file without roll and pitch
    // (OUTDIR/<name>.heading.qnpos) and the true world point of every point
    // of the scan (OUTDIR/<name>.points.truth).
    std::string headingSensors = {}, pointTruth = {};
};

// Writes OUTDIR/<name>.qns, OUTDIR/<name>.user.qnpos and
// OUTDIR/<name>.truth.json (docs/simulated-scene.md), and for a road run
// the two files more that SimulatedFiles names, creating OUTDIR when
// missing (an empty OUTDIR is the current folder). Each file is written
// under a temporary name, and the three are put in place as one set: when
// one cannot be written, the files that stood under those names before stay
// as they were (qnworld::commitTogether). The same options give the same
// bytes.
// False with a one-line error (a bad option, or the file that could not be
// written). Shares no state: runs may go on in parallel threads.
bool simulate(const SimulationOptions& options, const std::string& outDir, SimulatedFiles& files,
              std::string& error, const std::string& name = "scan");

// The checks simulate() makes of its options before it writes anything:
// ranges, and runs whose samples, encoder counts or PPS pulses would not fit.
// False with a one-line error starting "bad simulation option: ".
bool checkSimulationOptions(const SimulationOptions& options, std::string& error);

// Names used on command lines and in the truth file: "none",
// "sensor-clock-offset", "heading-sign-flipped", "pps-edge-late",
// "encoder-factor", "roll-sign-flipped", "pitch-sign-flipped",
// "lever-arm-wrong", "sample-gap"; "clock", "pps" (and "none" for a sync
// kind that is neither).
const char* faultName(Fault fault);
bool parseFault(const std::string& text, Fault& fault);
const char* syncName(qnworld::SyncKind sync);

}  // namespace qnworld::sim
