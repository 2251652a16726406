#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qnworld::trajectory {

// A day of the proleptic Gregorian calendar.
struct CivilDate {
    int year = 1970, month = 1, day = 1;
};

// Days since 1970-01-01, and back.
std::int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(std::int64_t days);
// Whether `date` is a real day from 1980-01-06 (the GPS epoch) to the year
// 9999: a month of 1 to 12 and a day that month has.
bool isRealDate(const CivilDate& date);
// "YYYY-MM-DD", a real date (isRealDate).
bool parseDate(const std::string& text, CivilDate& date);
std::string dateText(const CivilDate& date);

// 1980-01-06, the day GPS time began at 00:00:00 UTC.
inline constexpr std::int64_t kGpsEpochDay = 3657;
inline constexpr std::int64_t kSecondsPerDay = 86400;
inline constexpr std::int64_t kSecondsPerWeek = 604800;

// GPS time less UTC (the leap seconds since the GPS epoch) in force on the
// UTC day `day` (days since 1970), from the table built into the code. The
// table holds every leap second up to its last date: a day after that is
// not known, and the value for it is no more than a guess.
int builtInLeapSeconds(std::int64_t day);
CivilDate leapTableLastDate();

// What the times of a trajectory count.
enum class TimeScale {
    eSensor,           // seconds from the written clock, as they are
    eGpsWeekSeconds,   // GPS seconds of the week (from Sunday 00:00:00 GPS time)
    eGpsTime,          // GPS seconds since 1980-01-06 00:00:00
    eUtcSecondsOfDay,  // UTC seconds of the day; past 86400 they go on into the next days
};
// The time scale of the scanner's clock (header hours, minutes, seconds).
enum class ClockScale { eUtc, eGps };

struct TimeBaseOptions {
    TimeScale scale = TimeScale::eSensor;
    std::optional<int> gpsWeek;      // with eGpsWeekSeconds: the week since the GPS epoch
    std::optional<CivilDate> date;   // the day of the first sample (UTC), or a day of its week
    std::optional<int> leapSeconds;  // GPS - UTC, in place of the built-in table
    ClockScale clockScale = ClockScale::eUtc;
    double clockSeconds = 0.0;  // the written clock, seconds of the day
};

// How the times were carried over, for the summary.
struct TimeChain {
    bool converted = false;      // any scale but eSensor
    bool dayKnown = false;       // the times have a date
    CivilDate firstDay;          // the scan clock's day of the first sample, when known
    bool leapApplied = false;    // the leap seconds entered the chain
    bool leapFromTable = false;  // they came from the built-in table
    int leapFirst = 0, leapLast = 0;
    std::string description;  // one line: the whole chain
};

// Brings `times` (in `options.scale`, ascending) onto the scanner's clock:
// afterwards each is the seconds from options.clockSeconds of the first
// sample's day on options.clockScale, going on past 86400 into the next
// days. A week's seconds that fall back by more than half a week have
// passed into the next week. False with a one-line error naming the option
// that is missing (--gps-week or --date, --leap-seconds past the table's
// last date, or where the day is needed and unknown).
bool toScanClock(std::vector<double>& times, const TimeBaseOptions& options, TimeChain& chain,
                 std::string& error);

// "HH:MM:SS.sss" of a clock time of day, with as many more decimals as the
// seconds need (at most nine), never rounded up into the next minute.
std::string clockText(double secondsOfDay);

}  // namespace qnworld::trajectory
