/*
 * Turns the option texts of an import into a checked ImportPlan. makeImportPlan settles whether
 * the data are geographic, lets three helpers fill the columns, the units and north, and the clock
 * and PPS window, and creates the projection last, once the cheaper checks have passed. The first
 * failure ends the work with its message in error, and the plan may by then be partly filled.
 */
#include "trajectory/ImportPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace qnworld::trajectory {

namespace {

// "HH:MM:SS" or "HH:MM:SS.s": hours 0-23, minutes 0-59, seconds in [0, 60).
bool parseClock(const std::string& text, int& hours, int& minutes, double& seconds) {
    const char* p = text.data();
    const char* end = p + text.size();
    // Reads one or two digits and moves p past them, so "7:05:09" is taken as well as "07:05:09".
    // from_chars accepts a minus sign, hence the test for negative values.
    const auto twoDigits = [&](int& value, int limit) {
        const char* start = p;
        const auto result = std::from_chars(p, std::min(end, p + 2), value);
        if (result.ec != std::errc() || result.ptr == start || value < 0 || value > limit)
            return false;
        p = result.ptr;
        return true;
    };
    // p is compared with end before it is read, so text that stops after the hours fails here; p++
    // then steps over the colon.
    if (!twoDigits(hours, 23) || p == end || *p++ != ':') return false;
    if (!twoDigits(minutes, 59) || p == end || *p++ != ':') return false;
    // from_chars would also accept a sign, "inf" or "nan", so the seconds must begin with a digit.
    if (p == end || *p < '0' || *p > '9') return false;
    const auto result = std::from_chars(p, end, seconds, std::chars_format::fixed);
    // Requiring the parse to reach the end refuses trailing text. In "12:30:5e0" the fixed format
    // stops at the "e", so that fails too.
    return result.ec == std::errc() && result.ptr == end && seconds >= 0.0 && seconds < 60.0;
}

// A column by position (digits, from 1) or by name (anything else).
bool parseColumn(const std::string& text, Column& column) {
    if (text.empty()) return false;
    // One character that is not a digit makes the text a name, so "-1" and "2a" are names. A
    // column whose own name is all digits can be chosen only by its position.
    if (text.find_first_not_of("0123456789") != std::string::npos) {
        column = Column{text, 0};
        return true;
    }
    int position = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), position);
    // Refuses 0 and numbers too large for an int, which from_chars reports as out of range.
    if (result.ec != std::errc() || position < 1) return false;
    column = Column{"", position};
    return true;
}

// Either option alone is enough, so makeImportPlan has to refuse a lone one before the helpers ask
// this.
bool isGeographic(const ImportChoices& c) { return !c.from.empty() || !c.to.empty(); }

// The time, heading and position columns, and the flag, roll and pitch
// columns when chosen.
bool chooseColumns(const ImportChoices& c, ImportOptions& o, std::string& error) {
    const bool geographic = isGeographic(c);
    struct ColumnOption {
        const char* option;
        const std::string& text;
        Column& column;
        bool used;
    };
    // Each row refers to its text in the choices and its target in the options, so parseColumn
    // writes straight into o. `used` says whether the column belongs to the kind of positions
    // given.
    const ColumnOption columns[] = {
        {"--time", c.time, o.time, true},
        {"--heading", c.heading, o.heading, true},
        {"--x", c.x, o.x, !geographic},
        {"--y", c.y, o.y, !geographic},
        {"--z", c.z, o.z, !geographic},
        {"--lat", c.lat, o.latitude, geographic},
        {"--lon", c.lon, o.longitude, geographic},
        {"--height", c.height, o.height, geographic},
    };
    for (const ColumnOption& column : columns) {
        if (column.text.empty()) {
            // With a header row an option left out keeps the column already in o; without one
            // there are no names to search, so each used column needs a position.
            if (column.used && c.noHeader) {
                error = std::string("--no-header: choose the columns by position (") +
                        column.option + " N)";
                return false;
            }
            continue;
        }
        // A column of the other kind, such as --lat without --from, is an error and is not
        // silently ignored.
        if (!column.used) {
            error = std::string(column.option) +
                    (geographic ? ": the positions come from --lat, --lon and --height with --from"
                                : ": latitude, longitude and height need --from and --to");
            return false;
        }
        // A column given by name has position 0, and no name can be found without a header row.
        if (!parseColumn(column.text, column.column) ||
            (c.noHeader && column.column.position == 0)) {
            error = std::string(column.option) + " " + column.text +
                    (c.noHeader ? ": without a header row a column is a position from 1"
                                : ": a column is a name from the header row or a position "
                                  "from 1");
            return false;
        }
    }
    const struct {
        const char* option;
        const std::string& text;
        std::optional<Column>& column;
    } optional[] = {
        {"--flag", c.flag, o.flag}, {"--roll", c.roll, o.roll}, {"--pitch", c.pitch, o.pitch}};
    for (const auto& column : optional) {
        if (column.text.empty()) continue;
        // Filled only when the option is given; otherwise the optional is left as it was.
        column.column.emplace();
        if (!parseColumn(column.text, *column.column) ||
            (c.noHeader && column.column->position == 0)) {
            error = std::string(column.option) + " " + column.text +
                    ": a column is a name from the header row or a "
                    "position from 1 (a position without a header row)";
            return false;
        }
    }
    // Any text other than these two words gives +1, without an error.
    o.rollSign = c.rollPositive == "left-down" ? -1.0 : 1.0;
    o.pitchSign = c.pitchPositive == "nose-down" ? -1.0 : 1.0;
    return true;
}

// The delimiter, the units, the heading's kind and its north.
bool chooseUnits(const ImportChoices& c, ImportOptions& o, std::string& error) {
    o.headerRow = !c.noHeader;
    static const std::map<std::string, Delimiter> delimiters = {{",", Delimiter::eComma},
                                                                {";", Delimiter::eSemicolon},
                                                                {"tab", Delimiter::eTab},
                                                                {"space", Delimiter::eSpace}};
    // at throws std::out_of_range for a text that is not a key, so the choices must already be
    // limited to these words; the same holds for the unit below.
    o.delimiter = delimiters.at(c.delimiter);
    static const std::map<std::string, LengthUnit> lengths = {{"m", LengthUnit::eMetre},
                                                              {"mm", LengthUnit::eMillimetre},
                                                              {"cm", LengthUnit::eCentimetre}};
    o.lengthUnit = lengths.at(c.unit);
    o.angleUnit = c.angleUnit == "rad" ? AngleUnit::eRadian : AngleUnit::eDegree;
    o.headingKind = c.headingKind == "yaw" ? HeadingKind::eYaw : HeadingKind::eAzimuth;
    // Geographic data give headings from true north, as inertial systems do.
    const bool geographic = isGeographic(c);
    // The default never leads to the error below: true is assumed only for geographic data, so
    // only an explicit "true" can fail there.
    const std::string north = c.north.empty() ? (geographic ? "true" : "grid") : c.north;
    o.north = north == "true" ? North::eTrue : North::eGrid;
    if (o.north == North::eTrue && !geographic) {
        error =
            "--north true: the grid convergence comes from the projection; give --from and "
            "--to";
        return false;
    }
    return true;
}

// The sensor clock, the PPS window and the pose rule of the file to write.
bool chooseSync(const ImportChoices& c, sensorfile::SensorFileContent& content,
                std::string& error) {
    if (!parseClock(c.clock, content.hours, content.minutes, content.seconds)) {
        error = "--clock " + c.clock +
                ": expected HH:MM:SS or HH:MM:SS.s (00:00:00 to "
                "23:59:59.999)";
        return false;
    }
    content.interpolateLinear = c.poses == "interpolated";
    // pps is either empty or holds START and STOP; the indexing below relies on it.
    content.pps = !c.pps.empty();
    if (content.pps) {
        content.windowStart = c.pps[0];
        content.windowStop = c.pps[1];
        // The finite tests are needed beside the comparison, because a NaN makes START > STOP
        // false. START equal to STOP is allowed.
        if (!std::isfinite(content.windowStart) || !std::isfinite(content.windowStop) ||
            content.windowStart > content.windowStop) {
            error = "--pps: START and STOP are seconds of the sensor time base, START <= STOP";
            return false;
        }
        content.ppsShow = c.ppsShow;
        content.ppsUseTime = !c.ppsMarkOnly;
    } else if (c.ppsShow || c.ppsMarkOnly) {
        // When both options are given without a window, the message names --pps-show.
        error =
            std::string(c.ppsShow ? "--pps-show" : "--pps-mark-only") + " needs --pps START STOP";
        return false;
    }
    return true;
}

}  // namespace

bool makeImportPlan(const ImportChoices& choices, ImportPlan& plan, std::string& error) {
    const bool geographic = isGeographic(choices);
    if (geographic && (choices.from.empty() || choices.to.empty())) {
        error =
            "--from and --to go together: the geographic CRS of the file and the projected "
            "CRS to write";
        return false;
    }
    // The || stops at the first helper that fails, so its message is not overwritten by a later
    // one.
    if (!chooseColumns(choices, plan.import, error) || !chooseUnits(choices, plan.import, error) ||
        !chooseSync(choices, plan.content, error))
        return false;
    // Without geographic data plan.projection is left untouched.
    if (geographic) {
        plan.projection = GridProjection::create(choices.from, choices.to, error);
        if (!plan.projection) return false;
    }
    return true;
}

}  // namespace qnworld::trajectory
