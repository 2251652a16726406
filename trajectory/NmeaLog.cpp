/*
 * Gathers the sentences of a log into epochs and turns complete epochs into samples. Each line
 * goes through checkedBody and splitFields to LogReader, where a timed sentence calls startEpoch;
 * when the time moves on, that closes the running epoch, and close either appends a sample or
 * counts what was lacking. The steps share the current epoch and the tally. Bad lines and fields
 * are counted and reading goes on; a time that falls back or a log without a sample makes the read
 * fail.
 */
#include "trajectory/NmeaLog.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "trajectory/DelimitedText.h"

namespace qnworld::trajectory {
namespace {

constexpr std::size_t kMaxLogBytes = std::size_t{2} << 30;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
// Beyond this a heading sentence may be older than its epoch allows.
constexpr double kHeadingAge = 0.5;

// The fixed format refuses exponents, and the whole text must be used up, so "12.3x" fails. Empty
// fields, which NMEA uses for missing values, fail as well.
bool number(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

// Digits are read as decimal even with leading zeros, so "08" is 8; a value too large for int
// fails.
bool whole(std::string_view text, int& value) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The fields between '$' and '*' when the checksum holds.
bool checkedBody(std::string_view line, std::string_view& body) {
    // With the line ending and trailing blanks gone, a valid line has its '*' exactly third from
    // the end, which is the only place looked at below.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    // Four characters are the least that hold a start mark, '*' and two digits, so the indexes
    // below stay in range.
    if (line.size() < 4 || (line[0] != '$' && line[0] != '!')) return false;
    const std::size_t star = line.size() - 3;
    if (line[star] != '*') return false;
    const int high = hexDigit(line[star + 1]), low = hexDigit(line[star + 2]);
    if (high < 0 || low < 0) return false;
    // The start mark and '*' stay outside the sum: for "$AB*03", 0x41 ^ 0x42 = 0x03 holds.
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    if (sum != static_cast<unsigned>(high * 16 + low)) return false;
    body = line.substr(1, star - 1);
    return true;
}

// Empty fields are kept so that field numbers stay fixed: "A,,B" gives three. Even an empty body
// gives one empty field, so f[0] can be read without a size check. The views point into the log's
// text, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = body.find(',', start);
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// hhmmss.ss as seconds of the day.
bool timeOfDay(std::string_view text, double& seconds) {
    int hours = 0, minutes = 0;
    double s = 0.0;
    if (text.size() < 6 || !whole(text.substr(0, 2), hours) || !whole(text.substr(2, 2), minutes) ||
        !number(text.substr(4), s))
        return false;
    // Seconds up to just under 61 let a leap second's 60 through.
    if (hours > 23 || minutes > 59 || s < 0.0 || s >= 61.0) return false;
    seconds = hours * 3600.0 + minutes * 60.0 + s;
    return true;
}

// ddmm.mmmm or dddmm.mmmm with its hemisphere, as signed degrees.
bool angle(std::string_view text, std::string_view hemisphere, bool latitude, double& degrees) {
    double value = 0.0;
    if (!number(text, value) || value < 0.0) return false;
    // The last two digits before the point belong to the minutes: 4807.038 splits into 48 degrees
    // and 7.038 minutes, giving 48.1173.
    const double whole = std::floor(value / 100.0);
    const double minutes = value - whole * 100.0;
    if (minutes >= 60.0) return false;
    degrees = whole + minutes / 60.0;
    if (degrees > (latitude ? 90.0 : 180.0)) return false;
    if (hemisphere == (latitude ? "S" : "W")) {
        degrees = -degrees;
    } else if (hemisphere != (latitude ? "N" : "E")) {
        // A missing or unknown letter fails instead of passing as north or east.
        return false;
    }
    return true;
}

// What the sentences of one time have given so far. A later fixed position replaces an earlier
// one, whereas the first heading is the one kept.
struct Epoch {
    double time = 0.0;  // seconds from the first epoch's day
    // The first sentence of the epoch; it becomes the sample's line and is named when a later time
    // falls back.
    std::int64_t line = 0;
    bool hasPosition = false;
    bool invalidFix = false;
    Eigen::Vector3d position = Eigen::Vector3d::Zero();  // lat, lon, height
    bool hasHeading = false;
    double heading = 0.0;  // degrees
    // Only counted while the epoch is open: whether they are stale depends on the time of the next
    // epoch, which close learns.
    std::size_t laterHeadings = 0;
    std::optional<CivilDate> date;
};

// Reads one log, carrying the day shift, last time of day and first date from line to line. It
// keeps references to the path, track and tally, so these must outlive it.
class LogReader {
public:
    LogReader(const std::string& path, TrackSamples& track, NmeaTally& tally)
        : path_(path), track_(track), tally_(tally) {}

    bool read(std::string_view text, std::string& error) {
        std::int64_t lineNumber = 0;
        for (std::size_t position = 0; position < text.size();) {
            std::size_t end = text.find('\n', position);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(position, end - position);
            // A last line without a newline is still read; this then steps past the end and stops
            // the loop.
            position = end + 1;
            ++lineNumber;
            if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
            std::string_view body;
            if (!checkedBody(line, body)) {
                // The count is zero only at the first bad line, so the test keeps that line's
                // number and counts in one step.
                if (!tally_.badChecksums++) tally_.firstBadLine = lineNumber;
                continue;
            }
            ++tally_.sentences;
            if (!sentence(splitFields(body), lineNumber, error)) return false;
        }
        // No later epoch follows to close the last one, so without this call its sample would be
        // lost.
        close();
        if (track_.times.empty()) {
            // The tally line is indented by two spaces for the summary; they are cut here so that
            // it follows the path.
            error = path_ + ": no sample: " + nmeaTallyLine(tally_, 0).substr(2);
            return false;
        }
        return true;
    }

private:
    void malformed(std::int64_t line) {
        if (!tally_.malformed++) tally_.firstMalformedLine = line;
    }

    // False comes only from a time that falls back. Sentences without a time, or not used, are
    // dealt with first, since what follows needs field 1 to be a time of day.
    bool sentence(const std::vector<std::string_view>& f, std::int64_t line, std::string& error) {
        const std::string_view address = f[0];
        // A five-letter address loses its two-letter talker, so "GPGGA" and "GNGGA" are both
        // "GGA". Addresses beginning with 'P' are proprietary and keep their full name, as do
        // those of other lengths.
        const std::string type(address.size() == 5 && address[0] != 'P' ? address.substr(2)
                                                                        : address);
        if (type == "HDT" || type == "THS") {
            double heading = 0.0;
            if (f.size() < 3 || !number(f[1], heading) ||
                (type == "HDT" && f[2] != "T" && !f[2].empty())) {
                malformed(line);
            } else if (type == "THS" && f[2] == "V") {
                ++tally_.withoutHeadingValid;
            } else {
                takeHeading(heading);
            }
            return true;
        }
        if (type == "VTG") return true;
        if (type != "GGA" && type != "GNS" && type != "RMC" && type != "ZDA") {
            ++tally_.unknown[type];
            return true;
        }
        double tod = 0.0;
        if (f.size() < 2 || !timeOfDay(f[1], tod)) {
            malformed(line);
            return true;
        }
        // This runs before the other fields are parsed, so a sentence with a good time opens an
        // epoch even if the rest of it is malformed. After success current_ is set, which the next
        // line relies on.
        if (!startEpoch(tod, line, error)) return false;
        Epoch& e = *current_;
        if (type == "ZDA") {
            int day = 0, month = 0, year = 0;
            if (f.size() < 5 || !whole(f[2], day) || !whole(f[3], month) || !whole(f[4], year) ||
                !isRealDate(CivilDate{year, month, day}))
                malformed(line);
            else
                e.date = CivilDate{year, month, day};
            return true;
        }
        if (type == "RMC") {
            int ddmmyy = 0;
            if (f.size() < 10 || f[9].size() != 6 || !whole(f[9], ddmmyy)) {
                malformed(line);
                return true;
            }
            // 230394 gives day 23, month 3 and year 94, hence 1994; two-digit years below 80
            // belong to the 2000s.
            const int yy = ddmmyy % 100;
            const CivilDate date{yy < 80 ? 2000 + yy : 1900 + yy, ddmmyy / 100 % 100,
                                 ddmmyy / 10000};
            if (!isRealDate(date)) {
                malformed(line);
                return true;
            }
            e.date = date;
            if (f[2] != "A") e.invalidFix = !e.hasPosition;
            return true;
        }
        return position(type, f, line, e);
    }

    bool position(const std::string& type, const std::vector<std::string_view>& f,
                  std::int64_t line, Epoch& e) {
        // Field 11 is the highest index read below, for the GGA separation.
        if (f.size() < 12) {
            malformed(line);
            return true;
        }
        bool fixed = false;
        if (type == "GGA") {
            int quality = 0;
            if (!whole(f[6], quality)) {
                malformed(line);
                return true;
            }
            fixed = quality != 0;
        } else {
            // The GNS mode has one letter per satellite system, 'N' meaning no fix, so one other
            // letter is enough: "NA" is fixed, "NN" is not.
            fixed = !f[6].empty() && f[6].find_first_not_of('N') != std::string_view::npos;
        }
        if (!fixed) {
            e.invalidFix = !e.hasPosition;
            return true;
        }
        // GGA has a unit field after the altitude and GNS has none, so the separation sits one
        // field later in GGA.
        const std::string_view separation = type == "GGA" ? f[11] : f[10];
        double lat = 0.0, lon = 0.0, altitude = 0.0, geoid = 0.0;
        // Parsing goes into locals, so a malformed sentence leaves a position already held by the
        // epoch untouched.
        if (!angle(f[2], f[3], true, lat) || !angle(f[4], f[5], false, lon) ||
            !number(f[9], altitude) || !number(separation, geoid)) {
            malformed(line);
            return true;
        }
        e.hasPosition = true;
        e.invalidFix = false;
        // An altitude of 545.4 with a separation of 46.9 is stored as the height 592.3.
        e.position = Eigen::Vector3d(lat, lon, altitude + geoid);
        return true;
    }

    void takeHeading(double degrees) {
        // A heading before the first timed sentence has no epoch to take its time from.
        if (!current_) {
            ++tally_.staleHeadings;
            return;
        }
        if (!current_->hasHeading) {
            current_->hasHeading = true;
            current_->heading = degrees;
        } else {
            ++current_->laterHeadings;
        }
    }

    bool startEpoch(double tod, std::int64_t line, std::string& error) {
        // 86399 followed by 1 falls back by more than 12 hours, so a day is added and the time
        // becomes 86401. A smaller step back, such as 500 to 499, is left for the order test
        // below.
        if (lastTod_ && tod < *lastTod_ - 43200.0) dayShift_ += 86400.0;
        const double time = tod + dayShift_;
        lastTod_ = tod;
        // Exact comparison works here: equal time fields parse to the same double.
        if (current_ && time == current_->time) return true;
        if (current_ && time < current_->time) {
            error = path_ + ": line " + std::to_string(line) + ": time " + clockText(tod) +
                    " is earlier than the epoch of line " + std::to_string(current_->line) +
                    "; times must ascend";
            return false;
        }
        // The old epoch must be closed before it is replaced, and with the shifted time, so that
        // its length comes out right across midnight.
        close(time);
        current_ = Epoch{};
        current_->time = time;
        current_->line = line;
        return true;
    }

    // The current epoch, ended by one at `next` (or by the log's end), as a sample.
    void close(std::optional<double> next = std::nullopt) {
        if (!current_) return;
        Epoch& e = *current_;
        // With epochs 1 s apart, three headings after one epoch give one taken and two stale. With
        // epochs 0.2 s apart the later two are dropped without being counted as stale. The last
        // epoch has no successor and is treated as the long case.
        if (e.laterHeadings && (!next || *next - e.time > kHeadingAge))
            tally_.staleHeadings += e.laterHeadings;
        // The date is taken back to the first day: at time 86401 one day is subtracted. This comes
        // before the position test, so an epoch without a fix can still date the log.
        if (e.date && !firstDate_)
            firstDate_ = civilFromDays(daysFromCivil(*e.date) -
                                       static_cast<std::int64_t>(std::floor(e.time / 86400.0)));
        // An epoch lacking both position and heading is counted once, as without a fix.
        if (!e.hasPosition) {
            ++tally_.withoutFix;
        } else if (!e.hasHeading) {
            ++tally_.withoutHeading;
        } else {
            track_.times.push_back(e.time);
            track_.positions.push_back(e.position);
            track_.azimuths.push_back(e.heading * kDegToRad);
            track_.lines.push_back(e.line);
        }
        current_.reset();
        if (firstDate_) {
            track_.date = firstDate_;
            tally_.dated = true;
        }
    }

    const std::string& path_;
    TrackSamples& track_;
    NmeaTally& tally_;
    std::optional<Epoch> current_;
    std::optional<double> lastTod_;
    double dayShift_ = 0.0;
    std::optional<CivilDate> firstDate_;
};

}  // namespace

bool readNmeaLog(const std::string& path, TrackSamples& track, NmeaTally& tally,
                 std::string& error) {
    std::string bytes;
    if (!readTextFile(path, kMaxLogBytes, bytes, error)) return false;
    // Track and tally are reset only after the file has been read, so an unreadable file leaves
    // both as they were.
    track = TrackSamples{};
    track.geographic = true;
    tally = NmeaTally{};
    return LogReader(path, track, tally).read(bytes, error);
}

std::string nmeaTallyLine(const NmeaTally& t, std::size_t samples) {
    std::string line = "  NMEA " + std::to_string(samples) + " epochs from " +
                       std::to_string(t.sentences) + " sentences" +
                       (t.dated ? ", dated by RMC/ZDA" : ", no date (no RMC or ZDA)");
    // Only counts above zero add a part, so a log with nothing passed over ends after the note on
    // the date.
    std::vector<std::string> over;
    if (t.badChecksums)
        over.push_back(std::to_string(t.badChecksums) + " lines without a valid checksum (first " +
                       "line " + std::to_string(t.firstBadLine) + ")");
    if (t.malformed)
        over.push_back(std::to_string(t.malformed) + " malformed sentences (first line " +
                       std::to_string(t.firstMalformedLine) + ")");
    if (!t.unknown.empty()) {
        std::size_t count = 0;
        std::string names;
        // The map is ordered by name, so the types are listed alphabetically and not in the order
        // met.
        for (const auto& [name, n] : t.unknown) {
            count += n;
            names += (names.empty() ? "" : " ") + name;
        }
        over.push_back(std::to_string(count) + " sentences not read (" + names + ")");
    }
    if (t.withoutFix) over.push_back(std::to_string(t.withoutFix) + " epochs without a fix");
    if (t.withoutHeading)
        over.push_back(std::to_string(t.withoutHeading) + " epochs without a heading");
    if (t.withoutHeadingValid)
        over.push_back(std::to_string(t.withoutHeadingValid) + " headings marked not valid");
    if (t.staleHeadings)
        over.push_back(std::to_string(t.staleHeadings) + " headings without an epoch of 0.5 s");
    if (!over.empty()) {
        line += "; passed over: ";
        for (std::size_t i = 0; i < over.size(); ++i) line += (i ? ", " : "") + over[i];
    }
    return line;
}

}  // namespace qnworld::trajectory
