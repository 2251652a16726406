// Fuzz target for the trajectory readers: the first byte picks the inertial
// binary trajectory, the NMEA log or the pose list, the rest is the file.
// Besides the sanitizers it checks what every reader promises: a refusal
// says why, and a track it gives has one value of each kind per sample,
// times that ascend (an inertial week's seconds may start again once),
// finite values, and the readers' latitudes and longitudes within range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "trajectory/InertialBinary.h"
#include "trajectory/NmeaLog.h"
#include "trajectory/PoseList.h"

namespace {

namespace traj = qnworld::trajectory;

void check(bool holds) {
    if (!holds) std::abort();
}

void checkTrack(const traj::TrackSamples& t, bool weekSeconds, bool ranged) {
    const std::size_t n = t.times.size();
    check(n > 0 && t.positions.size() == n && t.azimuths.size() == n);
    check(t.rolls.size() == t.pitches.size() && (t.rolls.empty() || t.rolls.size() == n));
    check(t.lines.empty() || t.lines.size() == n);
    std::size_t fallsBack = 0;
    for (std::size_t i = 0; i < n; ++i) {
        check(std::isfinite(t.times[i]) && std::isfinite(t.azimuths[i]));
        check(t.positions[i].allFinite());
        if (!t.rolls.empty()) check(std::isfinite(t.rolls[i]) && std::isfinite(t.pitches[i]));
        if (ranged)
            check(std::abs(t.positions[i].x()) <= 90.0 && std::abs(t.positions[i].y()) <= 180.0);
        if (i > 0 && !(t.times[i] > t.times[i - 1])) ++fallsBack;
    }
    check(fallsBack == 0 || weekSeconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzsupport::ScratchFolder& scratch = fuzzsupport::ScratchFolder::get();
    scratch.clear();
    const std::string path = scratch.file("track");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    traj::TrackSamples track;
    std::string error;
    bool read = false;
    switch (data[0] % 3) {
        case 0:
            read = traj::readInertialBinary(path, track, error);
            break;
        case 1: {
            traj::NmeaTally tally;
            read = traj::readNmeaLog(path, track, tally, error);
            if (read) check(!traj::nmeaTallyLine(tally, track.times.size()).empty());
            break;
        }
        default:
            read = traj::readPoseList(path, data[0] & 4, 1.0, track, error);
            break;
    }
    check(read == error.empty());
    if (read) checkTrack(track, data[0] % 3 == 0, data[0] % 3 != 2);
    return 0;
}
