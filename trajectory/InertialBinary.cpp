/*
 * Decodes the fixed-size records of a mapped file into samples, front to back. The size is checked
 * before anything else, then each record's values, ranges and time order before that record is
 * appended. The track is cleared only once the size has passed, and a bad record leaves the
 * samples before it in place, so the track is complete only when the result is true.
 */
#include "trajectory/InertialBinary.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sensorfile/MappedFile.h"

namespace qnworld::trajectory {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr std::size_t kFields = kInertialRecordBytes / 8;
// Every page behind the reader is handed back after this many bytes.
constexpr std::size_t kReleaseStep = std::size_t{64} << 20;

// Shifting in from the highest byte down makes the result independent of the host's integer byte
// order. The bits are then copied, because reading them through a cast pointer would break the
// aliasing rules.
double littleEndianDouble(const char* bytes) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Indexed by field number, so the order must follow the record layout; the names serve error texts
// only.
const char* const kFieldNames[kFields] = {
    "time",           "latitude",       "longitude",      "height",         "velocity x",
    "velocity y",     "velocity z",     "roll",           "pitch",          "platform heading",
    "wander angle",   "acceleration x", "acceleration y", "acceleration z", "angular rate x",
    "angular rate y", "angular rate z"};

}  // namespace

bool readInertialBinary(const std::string& path, TrackSamples& track, std::string& error) {
    sensorfile::MappedFile file;
    switch (file.open(path.c_str(), SIZE_MAX)) {
        case sensorfile::MappedFile::Open::eOpened:
            break;
        case sensorfile::MappedFile::Open::eCannotOpen:
            error = path + ": cannot read: missing, not a regular file, or no right to read it";
            return false;
        case sensorfile::MappedFile::Open::eTooLarge:
        case sensorfile::MappedFile::Open::eReadError:
            error = path + ": cannot read: the file cannot be mapped";
            return false;
    }
    const std::size_t records = file.size() / kInertialRecordBytes;
    const std::size_t tail = file.size() % kInertialRecordBytes;
    // For example, 300 bytes are 2 records and 28 bytes more, and the whole file is refused.
    if (tail != 0) {
        error = path + ": " + std::to_string(file.size()) + " bytes are " +
                std::to_string(records) + " records of " + std::to_string(kInertialRecordBytes) +
                " bytes and " + std::to_string(tail) +
                " bytes more: the file is cut short or not of this format";
        return false;
    }
    if (records == 0) {
        error = path + ": no records (the file is empty)";
        return false;
    }
    track = TrackSamples{};
    track.geographic = true;
    track.times.reserve(records);
    track.positions.reserve(records);
    track.azimuths.reserve(records);
    track.rolls.reserve(records);
    track.pitches.reserve(records);
    double previous = 0.0;
    std::size_t nextRelease = kReleaseStep;
    for (std::size_t r = 0; r < records; ++r) {
        const std::size_t offset = r * kInertialRecordBytes;
        const char* record = file.data() + offset;
        double v[kFields];
        // Records count from 1 and bytes from 0: field 7 of the third record is at byte 272 + 56 =
        // 328.
        const auto at = [&](std::size_t field) {
            return path + ": record " + std::to_string(r + 1) + " (byte " +
                   std::to_string(offset + field * 8) + "), " + kFieldNames[field] + " ";
        };
        for (std::size_t f = 0; f < kFields; ++f) {
            v[f] = littleEndianDouble(record + f * 8);
            // This covers the unused fields too, and must come before the range tests: a
            // comparison with NaN is false, so NaN would pass them.
            if (!std::isfinite(v[f])) {
                error = at(f) + "is not a finite number";
                return false;
            }
        }
        if (std::abs(v[1]) > kPi / 2) {
            error = at(1) + std::to_string(v[1]) + " rad is not a latitude (-pi/2 .. pi/2)";
            return false;
        }
        if (std::abs(v[2]) > 2 * kPi) {
            error = at(2) + std::to_string(v[2]) + " rad is not a longitude (-2 pi .. 2 pi)";
            return false;
        }
        // A week's seconds start again at the week's end.
        const bool nextWeek = v[0] < previous - 302400.0;
        // 302400 s is half a week: 604799 followed by 0 is taken as a new week, while 500 followed
        // by 400 is an error. The first record may hold any time.
        if (r > 0 && !nextWeek && !(v[0] > previous)) {
            error = at(0) + std::to_string(v[0]) + " s " +
                    (v[0] == previous ? "repeats" : "is earlier than") +
                    " the time of the record before; times must ascend";
            return false;
        }
        previous = v[0];
        // One turn is enough because the range test has limited the value to 360 degrees either
        // way: 190 becomes -170.
        double longitude = v[2] * kRadToDeg;
        if (longitude > 180.0) longitude -= 360.0;
        if (longitude < -180.0) longitude += 360.0;
        track.times.push_back(v[0]);
        track.positions.emplace_back(v[1] * kRadToDeg, longitude, v[3]);
        track.rolls.push_back(v[7]);
        track.pitches.push_back(v[8]);
        // The difference is not wrapped: a platform heading of 0.1 less a wander angle of 0.3 is
        // stored as -0.2.
        track.azimuths.push_back(v[9] - v[10]);
        // The offset is the start of the current record, so only records already decoded lie
        // before it.
        if (offset >= nextRelease) {
            file.release(offset);
            nextRelease += kReleaseStep;
        }
    }
    file.releaseAll();
    return true;
}

}  // namespace qnworld::trajectory
