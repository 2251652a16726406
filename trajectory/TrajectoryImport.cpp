/*
 * Reads a delimited text table of samples into sensor file content, with messages that name the
 * line and column at fault. importTrajectory loads the whole file, empties the old samples and
 * hands the bytes to a TableReader. The reader first settles which column serves which role, from
 * the header row or by position, and then checks, converts and appends one line at a time. With a
 * projection the positions are latitude and longitude and go through it to the grid; without one
 * they are taken as x, y and z. The first bad line ends the import.
 */
#include "trajectory/TrajectoryImport.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/Angles.h"

namespace qnworld::trajectory {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
// 2 * 2^30 = 2147483648 bytes, the limit handed to readTextFile; the file is held in memory as a
// whole.
constexpr std::size_t kMaxFileBytes = std::size_t{2} << 30;

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A field as a message shows it: quoted, and cut short when it is long.
std::string quoted(const std::string& text) {
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return "\"" + text + "\"";
    return "\"" + text.substr(0, kShown) + "...\"";
}

// A leading '+' is taken; from_chars takes only '-'.
const char* afterPlus(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        // A second sign has to be refused here: after the plus of "+-5", from_chars would take
        // "-5" as a good number.
        if (first != last && (*first == '+' || *first == '-')) return nullptr;
    }
    return first;
}

// The whole text is one finite number with '.' as decimal point.
bool parseNumber(const std::string& text, double& value) {
    const char* first = afterPlus(text);
    const char* last = text.data() + text.size();
    if (!first || first == last) return false;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // The end test refuses trailing text as in "1.5m", and isfinite refuses "inf" and "nan", which
    // from_chars does read.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// For integers alone: "3.0" stops at the point and fails, and so does a value too large for an
// int.
bool parseWhole(const std::string& text, int& value) {
    const char* first = afterPlus(text);
    const char* last = text.data() + text.size();
    if (!first || first == last) return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

// Units to the metre, used as a divisor: 2500 mm / 1000 = 2.5 m.
double lengthScale(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::eMetre:
            return 1.0;
        case LengthUnit::eMillimetre:
            return 1000.0;
        case LengthUnit::eCentimetre:
            return 100.0;
    }
    return 1.0;
}

// One value taken from each line: what it is, the column chosen for it,
// where that column is and how messages name it.
struct Role {
    Role(const char* what_, const Column* column_, std::size_t slot_)
        : what(what_), column(column_), slot(slot_) {}
    const char* what;
    // Not owned: points into the import options or at the reader's roll_ and pitch_, which must
    // stay in place while the role is used.
    const Column* column;
    std::size_t slot;  // where its value goes: a Slot
    // Counted from 0 and set by resolve, as are the two texts below.
    std::size_t index = 0;
    std::string name;   // in the header row, or `what` without one
    std::string label;  // "column 3 (x)"
};

// The roles in the order lines are read: time, the three position values
// in their axis order, heading, and the flag, roll and pitch when there
// are.
enum Slot : std::size_t {
    kTime = 0,
    kFirst = 1,
    kSecond = 2,
    kThird = 3,
    kHeading = 4,
    kFlag = 5,
    kRoll = 6,
    kPitch = 7,
    kSlots = 8
};

// Cuts a long header row after twelve names to keep the message readable.
std::string listOf(const std::vector<std::string>& names) {
    constexpr std::size_t kListed = 12;
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i)
        list += (i ? ", " : "") + quoted(names[i]);
    if (names.size() > kListed) list += ", ...";
    return list;
}

// Turns a role's column choice into an index and the texts for messages. A position above 0 is
// used directly, otherwise the name is looked up in the header row, where it must occur exactly
// once.
bool resolve(Role& role, const std::vector<std::string>* header, const std::string& at,
             const std::string& path, std::string& error) {
    const Column& column = *role.column;
    if (column.position > 0) {
        // Users count columns from 1: column 3 is index 2. Without a header row the index can't be
        // checked yet; sample() tests it against the fields of the line.
        role.index = static_cast<std::size_t>(column.position) - 1;
        if (header && role.index >= header->size()) {
            error = at + ": no column " + std::to_string(column.position) + " for the " +
                    role.what + ": the header row has " + std::to_string(header->size()) +
                    " columns";
            return false;
        }
    } else {
        if (!header) {
            error = path + ": the " + std::string(role.what) + " column is chosen by name (" +
                    quoted(column.name) + ") but the file has no header row";
            return false;
        }
        // Names match without regard to case, so "Time" and "TIME" in one header count as a
        // duplicate.
        const std::string wanted = lowerAscii(column.name);
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < header->size(); ++i)
            if (lowerAscii((*header)[i]) == wanted) found.push_back(i);
        if (found.empty()) {
            double number = 0.0;
            // A first header cell that reads as a number suggests a table without a header row, so
            // the message adds a hint.
            const bool looksLikeData = !header->empty() && parseNumber(header->front(), number);
            error = at + ": no column named " + quoted(column.name) + " for the " + role.what +
                    " (the header row has " + listOf(*header) + ")" +
                    (looksLikeData ? "; if the first line holds data, give --no-header and "
                                     "choose the columns by position"
                                   : "");
            return false;
        }
        // Either column might be the one meant, so none is picked; the message gives the first
        // two.
        if (found.size() > 1) {
            error = at + ": the header row names " + quoted(column.name) + " twice (columns " +
                    std::to_string(found[0] + 1) + " and " + std::to_string(found[1] + 1) + ")";
            return false;
        }
        role.index = found.front();
    }
    role.name =
        header && role.index < header->size() ? (*header)[role.index] : std::string(role.what);
    role.label = "column " + std::to_string(role.index + 1) + " (" + role.name + ")";
    return true;
}

// Reads the table line by line into the samples of a SensorFileContent.
class TableReader {
public:
    TableReader(const std::string& path, const ImportOptions& options, GridProjection* projection,
                sensorfile::SensorFileContent& content, ImportSummary& summary)
        : path_(path),
          options_(options),
          projection_(projection),
          content_(content),
          summary_(summary),
          lengthDivisor_(lengthScale(options.lengthUnit)),
          angleFactor_(options.angleUnit == AngleUnit::eDegree ? qnworld::kDegToRad : 1.0) {}

    // The header must be settled first: it sets roll_ and pitch_, on which the sample limit
    // depends, and moves `lines` to the first data line.
    bool read(const std::string& bytes, std::string& error) {
        DelimitedLines lines(bytes, options_.delimiter);
        std::string splitError;
        if (!header(lines, splitError, error)) return false;
        const std::size_t limit = sensorfile::maxSamples(options_.flag.has_value(),
                                                         roll_.has_value() || pitch_.has_value());
        while (lines.next(fields_, splitError)) {
            const long line = lines.lineNumber();
            // Tested before the line is added, so a file with exactly `limit` samples passes and
            // the next line is refused.
            if (content_.times.size() == limit) {
                error = at(line) + ": more than " + std::to_string(limit) +
                        " samples, the most the plug-in reads from one sensor position file";
                return false;
            }
            if (!sample(line, error)) return false;
        }
        // next() returns false at the end of the file as well as on a bad line; the error text
        // tells the two apart.
        if (!splitError.empty()) {
            error = at(lines.lineNumber()) + ": " + splitError;
            return false;
        }
        // importTrajectory relies on this check when it takes the first and last time.
        if (content_.times.empty()) {
            error = path_ + (options_.headerRow ? ": no samples after the header row"
                                                : ": no samples (the file is empty)");
            return false;
        }
        return true;
    }

private:
    std::string at(long line) const { return path_ + ": line " + std::to_string(line); }

    bool header(DelimitedLines& lines, std::string& splitError, std::string& error) {
        std::vector<std::string> names;
        if (options_.headerRow) {
            if (!lines.next(names, splitError)) {
                error = splitError.empty() ? path_ + ": no header row (the file is empty)"
                                           : at(lines.lineNumber()) + ": " + splitError;
                return false;
            }
        }
        const bool geographic = projection_ != nullptr;
        // The first five roles stand at the index of their slot, and later code uses
        // roles_[kTime], roles_[kFirst] and roles_[kSecond] that way. The optional ones may move
        // up: without a flag column, roll has slot 6 but index 5, so their values go by role.slot.
        roles_ = {{"time", &options_.time, kTime}};
        if (geographic) {
            roles_.push_back({"latitude", &options_.latitude, kFirst});
            roles_.push_back({"longitude", &options_.longitude, kSecond});
            roles_.push_back({"height", &options_.height, kThird});
        } else {
            roles_.push_back({"x", &options_.x, kFirst});
            roles_.push_back({"y", &options_.y, kSecond});
            roles_.push_back({"z", &options_.z, kThird});
        }
        roles_.push_back({"heading", &options_.heading, kHeading});
        if (options_.flag) roles_.push_back({"flag", &*options_.flag, kFlag});
        // Both must have their final value before the roles below take pointers to them.
        roll_ = attitudeColumn(options_.roll, "roll", names);
        pitch_ = attitudeColumn(options_.pitch, "pitch", names);
        if (roll_) roles_.push_back({"roll", &*roll_, kRoll});
        if (pitch_) roles_.push_back({"pitch", &*pitch_, kPitch});
        for (Role& role : roles_) {
            if (!resolve(role, options_.headerRow ? &names : nullptr, at(lines.lineNumber()), path_,
                         error))
                return false;
            // Kept for the summary, as these columns may have been found by name without the user
            // choosing them.
            if (role.slot == kRoll) summary_.rollColumn = role.name;
            if (role.slot == kPitch) summary_.pitchColumn = role.name;
        }
        return true;
    }

    // The column chosen, or the one the header row names `name`.
    std::optional<Column> attitudeColumn(const std::optional<Column>& chosen, const char* name,
                                         const std::vector<std::string>& names) const {
        // A chosen column wins. The header is searched only when there is one and attitudeByName
        // allows it.
        if (chosen || !options_.headerRow || !options_.attitudeByName) return chosen;
        for (const std::string& header : names)
            if (lowerAscii(header) == name) return Column{name};
        return std::nullopt;
    }

    // The values of one line, checked, converted and appended.
    bool sample(long line, std::string& error) {
        // Slots without a role stay 0. The flag is parsed into its own integer, so its place in
        // this array is not used.
        double values[kSlots] = {};
        int flag = 0;
        for (const Role& role : roles_) {
            // Lines may differ in length: extra columns do no harm, but a column in use must be
            // there.
            if (role.index >= fields_.size()) {
                error = at(line) + ", " + role.label + ": missing, the line has " +
                        std::to_string(fields_.size()) + " columns";
                return false;
            }
            const std::string& text = fields_[role.index];
            const bool whole = role.slot == kFlag;
            const bool parsed =
                whole ? parseWhole(text, flag) : parseNumber(text, values[role.slot]);
            if (!parsed) {
                error = at(line) + ", " + role.label + ": " + quoted(text) +
                        (whole ? " is not a whole number" : " is not a number");
                return false;
            }
        }
        const std::string& timeText = fields_[roles_[kTime].index];
        const double time = values[kTime];
        // Equal times are refused along with falling ones, and the message tells which it was. The
        // first sample has nothing to be compared with.
        if (!content_.times.empty() && !(time > content_.times.back())) {
            error = at(line) + ", " + roles_[kTime].label + ": time " + quoted(timeText) +
                    (time == content_.times.back() ? " repeats the time "
                                                   : " is earlier than the time ") +
                    quoted(previousTime_) + " of line " + std::to_string(previousLine_) +
                    "; times must ascend";
            return false;
        }
        // Kept as written in the file, so that a later message quotes the user's own digits and
        // not a reformatted number.
        previousTime_ = timeText;
        previousLine_ = line;

        double heading = values[kHeading] * angleFactor_;
        // The division also hits latitude and longitude, which is why project() takes those two
        // from `values` and only the height from here.
        Eigen::Vector3d position =
            Eigen::Vector3d(values[kFirst], values[kSecond], values[kThird]) / lengthDivisor_;
        if (projection_ && !project(line, values, position, heading, error)) return false;
        // Nothing is appended until all checks have passed, so the arrays stay equally long.
        content_.times.push_back(time);
        // An azimuth turns clockwise from north, a yaw the other way from the x axis. An azimuth
        // of 120 degrees and a yaw of -30 degrees are the same direction, and both give 30
        // degrees, in radians.
        content_.angles.push_back(options_.headingKind == HeadingKind::eAzimuth ? heading - kHalfPi
                                                                                : -heading);
        content_.positions.push_back(position);
        if (options_.flag) {
            content_.flags.push_back(flag);
            // Other flag values are stored but not counted.
            if (flag == 1) ++summary_.flagged;
        }
        // The sign option turns a file's convention into the plug-in's: with a sign of -1, 2
        // degrees is stored as about -0.0349 rad.
        if (roll_) content_.rolls.push_back(options_.rollSign * values[kRoll] * angleFactor_);
        if (pitch_) content_.pitches.push_back(options_.pitchSign * values[kPitch] * angleFactor_);
        return true;
    }

    // Latitude and longitude (degrees) and the height already in metres in
    // `position` become the grid position; a true heading turns to grid north.
    bool project(long line, const double* values, Eigen::Vector3d& position, double& heading,
                 std::string& error) {
        const double latitude = values[kFirst], longitude = values[kSecond];
        // The limits themselves are allowed. When both values are out of range, the message names
        // the latitude.
        const bool badLatitude = std::abs(latitude) > 90.0;
        if (badLatitude || std::abs(longitude) > 180.0) {
            const Role& role = roles_[badLatitude ? kFirst : kSecond];
            error = at(line) + ", " + role.label + ": " + quoted(fields_[role.index]) +
                    " is not a " + role.what + " in degrees (" +
                    (badLatitude ? "-90 .. 90" : "-180 .. 180") + ")";
            return false;
        }
        GridProjection::Place place;
        std::string reason;
        if (!projection_->project(latitude, longitude, position.z(), place, reason)) {
            const Role& lat = roles_[kFirst];
            const Role& lon = roles_[kSecond];
            error = at(line) + ", columns " + std::to_string(lat.index + 1) + ", " +
                    std::to_string(lon.index + 1) + " (" + lat.name + ", " + lon.name +
                    "): PROJ cannot transform " + fields_[lat.index] + ", " + fields_[lon.index] +
                    ": " + reason;
            return false;
        }
        // Height included: the projection's own third value replaces the one passed in.
        position = place.grid;
        if (options_.north == North::eTrue) {
            // Grid azimuth = true azimuth - convergence; a yaw turns the other way.
            heading += options_.headingKind == HeadingKind::eAzimuth ? -place.convergence
                                                                     : place.convergence;
            // While convergenceApplied is false the sample sets minimum and maximum alike, so the
            // flag is raised after both tests.
            if (!summary_.convergenceApplied || place.convergence < summary_.minConvergence)
                summary_.minConvergence = place.convergence;
            if (!summary_.convergenceApplied || place.convergence > summary_.maxConvergence)
                summary_.maxConvergence = place.convergence;
            summary_.convergenceApplied = true;
        }
        return true;
    }

    // The reader borrows its arguments through references and a pointer, and so must not outlive
    // the call that made it.
    const std::string& path_;
    const ImportOptions& options_;
    GridProjection* projection_;
    sensorfile::SensorFileContent& content_;
    ImportSummary& summary_;
    const double lengthDivisor_;
    const double angleFactor_;
    std::vector<Role> roles_;
    // roles_ holds pointers to these once header() has run, so they must not be reset after that.
    std::optional<Column> roll_, pitch_;
    // Refilled with each data line; sample() and project() both read the current line from it.
    std::vector<std::string> fields_;
    std::string previousTime_;
    long previousLine_ = 0;
};

}  // namespace

std::size_t maxSamples(bool withFlags) { return sensorfile::maxSamples(withFlags); }

// The content keeps its settings other than samples and decimals. A file that can't be read leaves
// content and summary as they were, while a failure further on leaves the samples read up to then,
// so the result counts only when true is returned.
bool importTrajectory(const std::string& path, const ImportOptions& options,
                      GridProjection* projection, sensorfile::SensorFileContent& content,
                      ImportSummary& summary, std::string& error) {
    // Grid convergence comes from the projection alone, so this is refused before the file is
    // opened.
    if (options.north == North::eTrue && !projection) {
        error = "headings from true north need a projection to give the grid convergence";
        return false;
    }
    std::string bytes;
    if (!readTextFile(path, kMaxFileBytes, bytes, error)) return false;
    content.times.clear();
    content.angles.clear();
    content.positions.clear();
    content.flags.clear();
    content.rolls.clear();
    content.pitches.clear();
    content.timeDecimals = content.angleDecimals = content.positionDecimals =
        sensorfile::SensorFileContent::kShortest;
    summary = ImportSummary{};
    if (!TableReader(path, options, projection, content, summary).read(bytes, error)) return false;
    summary.samples = content.times.size();
    // Times ascend, so the first and last samples span the whole track.
    summary.firstTime = content.times.front();
    summary.lastTime = content.times.back();
    return true;
}

}  // namespace qnworld::trajectory
