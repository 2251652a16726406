/*
 * Parses a text list of poses into samples with position and attitude. poseFields splits and
 * checks one line; readPoseList then tests the time order and the quaternion's length, and takes
 * the three angles from its rotation matrix. Skipped lines still count, so the line numbers in
 * errors and samples match the file. The first bad line ends the read and leaves the earlier
 * samples in the track.
 */
#include "trajectory/PoseList.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "trajectory/DelimitedText.h"

namespace qnworld::trajectory {
namespace {

constexpr std::size_t kMaxListBytes = std::size_t{2} << 30;
constexpr double kHalfPi = 1.5707963267948966;
constexpr std::size_t kFields = 8;

// The eight numbers of a pose line; false when it has other than eight
// fields or one that is not a finite number.
bool poseFields(std::string_view line, double (&values)[kFields], std::string& reason) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Tested before the ninth field is parsed, since values has room for eight only.
        if (count == kFields) {
            reason = "more than 8 fields (time tx ty tz qx qy qz qw)";
            return false;
        }
        const char* first = line.data() + start;
        const char* last = line.data() + i;
        // from_chars accepts no leading '+', so it is stepped over here.
        if (*first == '+') ++first;
        double& value = values[count];
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
            // The quoted text is cut to 40 characters so that a file of another kind cannot fill
            // the message.
            reason = "field " + std::to_string(count + 1) + " \"" +
                     std::string(line.substr(start, std::min<std::size_t>(i - start, 40))) +
                     "\" is not a number";
            return false;
        }
        ++count;
    }
    if (count != kFields) {
        reason = std::to_string(count) + " fields, not 8 (time tx ty tz qx qy qz qw)";
        return false;
    }
    return true;
}

}  // namespace

bool readPoseList(const std::string& path, bool geographic, double lengthDivisor,
                  TrackSamples& track, std::string& error) {
    std::string bytes;
    if (!readTextFile(path, kMaxListBytes, bytes, error)) return false;
    track = TrackSamples{};
    track.geographic = geographic;
    const std::string_view text(bytes);
    std::int64_t lineNumber = 0;
    for (std::size_t position = 0; position < text.size();) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const std::string at = path + ": line " + std::to_string(lineNumber) + ": ";
        double v[kFields];
        std::string reason;
        if (!poseFields(line, v, reason)) {
            error = at + reason;
            return false;
        }
        if (!track.times.empty() && !(v[0] > track.times.back())) {
            error = at + "time " + std::to_string(v[0]) +
                    (v[0] == track.times.back() ? " repeats" : " is earlier than") +
                    " the time of line " + std::to_string(track.lines.back()) +
                    "; times must ascend";
            return false;
        }
        // Eigen's constructor takes the scalar first, while the list has it last.
        Eigen::Quaterniond q(v[7], v[4], v[5], v[6]);
        const double norm = q.norm();
        // Lengths within 1% of 1 are taken as rounding and normalized below: 0.995 passes, 0.98
        // does not. This also stops an all-zero quaternion, which has no direction to normalize.
        if (!(std::abs(norm - 1.0) <= 0.01)) {
            error = at + "the quaternion (qx qy qz qw) has length " + std::to_string(norm) +
                    ", not 1: are the columns time tx ty tz qx qy qz qw, scalar last?";
            return false;
        }
        const Eigen::Matrix3d r = q.normalized().toRotationMatrix();
        // The first matrix column is the direction of the body's x axis. atan2 counts
        // anticlockwise from x, an azimuth clockwise, hence the minus sign. An unrotated pose has
        // angle 0 and azimuth 90 degrees; one turned 90 degrees to the left has angle -90 and
        // azimuth 0.
        const double angleZ = -std::atan2(r(1, 0), r(0, 0));
        track.times.push_back(v[0]);
        track.azimuths.push_back(angleZ + kHalfPi);
        // Rounding can carry the matrix entry just past 1, where asin would give NaN; the clamp
        // prevents that.
        track.pitches.push_back(std::asin(std::clamp(r(2, 0), -1.0, 1.0)));
        track.rolls.push_back(std::atan2(r(2, 1), r(2, 2)));
        // Geographic lists have longitude before latitude, and the track holds latitude first.
        // Only the height is then divided, as degrees are not lengths: with a divisor of 1000, a
        // third value of 2500 becomes 2.5.
        track.positions.push_back(geographic ? Eigen::Vector3d(v[2], v[1], v[3] / lengthDivisor)
                                             : Eigen::Vector3d(v[1], v[2], v[3]) / lengthDivisor);
        track.lines.push_back(lineNumber);
    }
    if (track.times.empty()) {
        error = path + ": no poses (only blank or comment lines)";
        return false;
    }
    return true;
}

}  // namespace qnworld::trajectory
