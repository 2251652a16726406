#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "qnworld/qnstandin/ScanData.h"
#include "sensorfile/SensorFileWriter.h"
#include "simulator/Scene.h"
#include "simulator/Simulator.h"

// The parts of a simulated scan that the tunnel run and the road run share:
// the line clock, the PPS counter, the scan's header and records, the
// sensor file's head and the staging of the files.
namespace qnworld::sim::parts {

inline constexpr double kStartS = 3.0;  // arclength of the scanner at the first line
inline constexpr double kSampleMargin =
    1.0;  // s of samples before the first and after the last line
inline constexpr double kFlagDuration = 2.0;          // s
inline constexpr int kHeaderClock[3] = {10, 15, 30};  // scanner clock at the first line
inline constexpr double kPpsClockError = 0.25;  // s: the clock is not to be trusted in PPS mode
inline constexpr std::int32_t kEncoderDivisor = 1000;
inline constexpr double kEncoderFactor = 0.25;  // metres per kEncoderDivisor counts
inline constexpr std::int32_t kFirstPpsCount = 100;

// Stages `bytes` under `path` into `files`; false with the error.
bool stageFile(std::vector<qnworld::StagedFile>& files, const std::string& path,
               const std::string& bytes, std::string& error);

// Line k's stamp offset from the first line's, whole milliseconds.
std::uint32_t lineMilliseconds(int line, double lineRate);

// The options with the implications of the fault applied.
SimulationOptions effectiveOptions(const SimulationOptions& requested);

// Point colours by the surface hit; never pure red, so that a colour with
// green and blue 0 marks a flagged point.
QNrgb surfaceColour(SurfaceKind kind);

bool extendedMode(const SimulationOptions& o);

// Line times: the stamps are the truth, in whole milliseconds. Entry k is
// the start of line k; entry `lines` the end of the last line, which lasts
// as long as the one before it.
std::vector<double> lineTimes(const SimulationOptions& o);

// The PPS counter of each line's record.
struct PpsCounts {
    std::vector<std::int32_t> count;
    int firstEdge = -1;  // the first line on which the counter stepped; -1 for none
};

// A pulse at every whole second of sensor time; the counter steps on the
// first line at or after it, one line later still with the late-edge fault
// (firstEdge stays the true edge).
PpsCounts ppsCounts(const SimulationOptions& o, const std::vector<double>& lineTime);

// The scan's description, model and header, with room for its lines.
qnworld::standin::ScanData scanShell(const SimulationOptions& o);

// Line k's record: its time stamp, its PPS count and, with the encoder, the
// distance travelled.
void writeRecord(const SimulationOptions& o, const std::vector<double>& lineTime,
                 const PpsCounts& pps, int k, qnworld::standin::ScanData& scan);

// The sensor file's clock, sync mode and flag window, without samples.
qnworld::sensorfile::SensorFileContent sensorFileHead(const SimulationOptions& o,
                                                      double windowStart);

}  // namespace qnworld::sim::parts
