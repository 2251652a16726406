#include "trajectory/TrajectoryImport.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qnworld::trajectory {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;
constexpr std::size_t kMaxFileBytes = std::size_t{2} << 30;
// The plug-in's node limit (docs/sensor-position-file.md), and a generous
// bound for the nodes of the declarations before the samples.
constexpr std::int64_t kPluginNodeLimit = 16'000'000;
constexpr std::int64_t kDeclarationNodes = 64;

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
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool parseWhole(const std::string& text, int& value) {
    const char* first = afterPlus(text);
    const char* last = text.data() + text.size();
    if (!first || first == last) return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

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
    Role(const char* what_, const Column* column_) : what(what_), column(column_) {}
    const char* what;
    const Column* column;
    std::size_t index = 0;
    std::string label;  // "column 3 (x)"
};

std::string listOf(const std::vector<std::string>& names) {
    constexpr std::size_t kListed = 12;
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i)
        list += (i ? ", " : "") + quoted(names[i]);
    if (names.size() > kListed) list += ", ...";
    return list;
}

bool resolve(Role& role, const std::vector<std::string>* header, const std::string& at,
             const std::string& path, std::string& error) {
    const Column& column = *role.column;
    if (column.position > 0) {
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
        const std::string wanted = lowerAscii(column.name);
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < header->size(); ++i)
            if (lowerAscii((*header)[i]) == wanted) found.push_back(i);
        if (found.empty()) {
            double number = 0.0;
            const bool looksLikeData = !header->empty() && parseNumber(header->front(), number);
            error = at + ": no column named " + quoted(column.name) + " for the " + role.what +
                    " (the header row has " + listOf(*header) + ")" +
                    (looksLikeData ? "; if the first line holds data, give --no-header and "
                                     "choose the columns by position"
                                   : "");
            return false;
        }
        if (found.size() > 1) {
            error = at + ": the header row names " + quoted(column.name) + " twice (columns " +
                    std::to_string(found[0] + 1) + " and " + std::to_string(found[1] + 1) + ")";
            return false;
        }
        role.index = found.front();
    }
    const std::string name =
        header && role.index < header->size() ? (*header)[role.index] : std::string(role.what);
    role.label = "column " + std::to_string(role.index + 1) + " (" + name + ")";
    return true;
}

}  // namespace

std::size_t maxSamples(bool withFlags) {
    return static_cast<std::size_t>((kPluginNodeLimit - kDeclarationNodes) / (withFlags ? 11 : 8));
}

bool importTrajectory(const std::string& path, const ImportOptions& options,
                      GridProjection* projection, SensorFileContent& content,
                      ImportSummary& summary, std::string& error) {
    if (options.north == North::eTrue && !projection) {
        error = "headings from true north need a projection to give the grid convergence";
        return false;
    }
    std::string bytes;
    if (!readTextFile(path, kMaxFileBytes, bytes, error)) return false;
    DelimitedLines lines(bytes, options.delimiter);
    const auto at = [&](long line) { return path + ": line " + std::to_string(line); };
    std::vector<std::string> fields;
    std::string splitError;

    std::vector<std::string> header;
    if (options.headerRow) {
        if (!lines.next(fields, splitError)) {
            error = splitError.empty() ? path + ": no header row (the file is empty)"
                                       : at(lines.lineNumber()) + ": " + splitError;
            return false;
        }
        header = fields;
    }
    const bool geographic = projection != nullptr;
    // Time first, then the position in its axis order, the heading, the flag.
    std::vector<Role> roles = {{"time", &options.time}};
    if (geographic) {
        roles.push_back({"latitude", &options.latitude});
        roles.push_back({"longitude", &options.longitude});
        roles.push_back({"height", &options.height});
    } else {
        roles.push_back({"x", &options.x});
        roles.push_back({"y", &options.y});
        roles.push_back({"z", &options.z});
    }
    roles.push_back({"heading", &options.heading});
    const bool withFlags = options.flag.has_value();
    if (withFlags) roles.push_back({"flag", &*options.flag});
    for (Role& role : roles)
        if (!resolve(role, options.headerRow ? &header : nullptr, at(lines.lineNumber()), path,
                     error))
            return false;

    content.times.clear();
    content.angles.clear();
    content.positions.clear();
    content.flags.clear();
    content.timeDecimals = content.angleDecimals = content.positionDecimals =
        SensorFileContent::kShortest;
    summary = ImportSummary{};
    const std::size_t limit = maxSamples(withFlags);
    const double lengthDivisor = lengthScale(options.lengthUnit);
    const double angleFactor = options.angleUnit == AngleUnit::eDegree ? kRadiansPerDegree : 1.0;
    std::string previousTime;
    long previousLine = 0;
    double values[5] = {};
    while (lines.next(fields, splitError)) {
        const long line = lines.lineNumber();
        if (content.times.size() == limit) {
            error = at(line) + ": more than " + std::to_string(limit) +
                    " samples, the most the plug-in reads from one sensor position file";
            return false;
        }
        for (std::size_t r = 0; r < roles.size(); ++r) {
            const Role& role = roles[r];
            if (role.index >= fields.size()) {
                error = at(line) + ", " + role.label + ": missing, the line has " +
                        std::to_string(fields.size()) + " columns";
                return false;
            }
            const std::string& text = fields[role.index];
            if (withFlags && r + 1 == roles.size()) {
                int flag = 0;
                if (!parseWhole(text, flag)) {
                    error = at(line) + ", " + role.label + ": " + quoted(text) +
                            " is not a whole number";
                    return false;
                }
                content.flags.push_back(flag);
                if (flag == 1) ++summary.flagged;
            } else if (!parseNumber(text, values[r])) {
                error = at(line) + ", " + role.label + ": " + quoted(text) + " is not a number";
                return false;
            }
        }
        const double time = values[0];
        if (!content.times.empty() && !(time > content.times.back())) {
            error = at(line) + ", " + roles[0].label + ": time " + quoted(fields[roles[0].index]) +
                    (time == content.times.back() ? " repeats the time "
                                                  : " is earlier than the time ") +
                    quoted(previousTime) + " of line " + std::to_string(previousLine) +
                    "; times must ascend";
            return false;
        }
        previousTime = fields[roles[0].index];
        previousLine = line;

        double heading = values[4] * angleFactor;
        Eigen::Vector3d position(values[1], values[2], values[3]);
        if (geographic) {
            const double latitude = values[1], longitude = values[2];
            const bool badLatitude = std::abs(latitude) > 90.0;
            if (badLatitude || std::abs(longitude) > 180.0) {
                const Role& role = badLatitude ? roles[1] : roles[2];
                error = at(line) + ", " + role.label + ": " + quoted(fields[role.index]) +
                        " is not a " + role.what + " in degrees (" +
                        (badLatitude ? "-90 .. 90" : "-180 .. 180") + ")";
                return false;
            }
            GridProjection::Place place;
            std::string reason;
            if (!projection->project(latitude, longitude, values[3] / lengthDivisor, place,
                                     reason)) {
                error = at(line) + ", columns " + std::to_string(roles[1].index + 1) + ", " +
                        std::to_string(roles[2].index + 1) +
                        " (latitude, longitude): PROJ cannot transform " + fields[roles[1].index] +
                        ", " + fields[roles[2].index] + ": " + reason;
                return false;
            }
            position = place.grid;
            if (options.north == North::eTrue) {
                // Grid azimuth = true azimuth - convergence; a yaw turns the
                // other way.
                heading += options.headingKind == HeadingKind::eAzimuth ? -place.convergence
                                                                        : place.convergence;
                if (!summary.convergenceApplied || place.convergence < summary.minConvergence)
                    summary.minConvergence = place.convergence;
                if (!summary.convergenceApplied || place.convergence > summary.maxConvergence)
                    summary.maxConvergence = place.convergence;
                summary.convergenceApplied = true;
            }
        } else {
            position /= lengthDivisor;
        }
        content.times.push_back(time);
        content.angles.push_back(options.headingKind == HeadingKind::eAzimuth ? heading - kHalfPi
                                                                              : -heading);
        content.positions.push_back(position);
    }
    if (!splitError.empty()) {
        error = at(lines.lineNumber()) + ": " + splitError;
        return false;
    }
    if (content.times.empty()) {
        error = path + (options.headerRow ? ": no samples after the header row"
                                          : ": no samples (the file is empty)");
        return false;
    }
    summary.samples = content.times.size();
    summary.firstTime = content.times.front();
    summary.lastTime = content.times.back();
    return true;
}

}  // namespace qnworld::trajectory
