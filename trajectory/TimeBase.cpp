/*
 * Carries sample times from the sensor's, GPS or UTC scale onto the scanner's clock and writes one
 * line describing the steps taken. toScanClock holds a time as a whole-second base since the GPS
 * epoch plus the sample's own value, undoes week rollovers, corrects for leap seconds and at last
 * counts from the first sample's day. LeapSource supplies the leap seconds, from the options when
 * given there, else from the built-in table as far as it reaches. Beneath it, calendar dates
 * become day numbers and back, so that weeks, days and table steps are plain integer arithmetic.
 */
#include "trajectory/TimeBase.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qnworld::trajectory {
namespace {

// The first UTC day of each new value of GPS - UTC.
struct LeapStep {
    CivilDate from;
    int gpsMinusUtc;
};
// Rows must ascend by date, because builtInLeapSeconds keeps the last row that applies. A row
// added at the end goes together with a later kLeapTableLastDate, since LeapSource refuses days
// past that date.
const LeapStep kLeapSteps[] = {
    {{1981, 7, 1}, 1},  {{1982, 7, 1}, 2},  {{1983, 7, 1}, 3},  {{1985, 7, 1}, 4},
    {{1988, 1, 1}, 5},  {{1990, 1, 1}, 6},  {{1991, 1, 1}, 7},  {{1992, 7, 1}, 8},
    {{1993, 7, 1}, 9},  {{1994, 7, 1}, 10}, {{1996, 1, 1}, 11}, {{1997, 7, 1}, 12},
    {{1999, 1, 1}, 13}, {{2006, 1, 1}, 14}, {{2009, 1, 1}, 15}, {{2012, 7, 1}, 16},
    {{2015, 7, 1}, 17}, {{2017, 1, 1}, 18},
};
// The announcements of the earth rotation service known when the table was
// last brought up to date rule out a leap second up to the end of this day.
constexpr CivilDate kLeapTableLastDate{2026, 6, 30};

const char* scaleName(TimeScale scale) {
    switch (scale) {
        case TimeScale::eSensor:
            return "seconds from the clock";
        case TimeScale::eGpsWeekSeconds:
            return "GPS seconds of week";
        case TimeScale::eGpsTime:
            return "GPS time";
        case TimeScale::eUtcSecondsOfDay:
            return "UTC seconds of day";
    }
    return "";
}

bool isGps(TimeScale scale) {
    return scale == TimeScale::eGpsWeekSeconds || scale == TimeScale::eGpsTime;
}

// Rounds towards minus infinity, where a plain cast would round towards zero: -1 s with a unit of
// 86400 gives day -1, not day 0, so a time just before midnight falls on the day before.
std::int64_t floorDiv(double seconds, std::int64_t unit) {
    return static_cast<std::int64_t>(std::floor(seconds / static_cast<double>(unit)));
}

// The leap seconds for the sample at UTC day `day`, or false past the table.
class LeapSource {
public:
    explicit LeapSource(const TimeBaseOptions& options) : given_(options.leapSeconds) {}
    bool at(std::int64_t utcDay, int& leap, std::string& error) {
        // A given value is taken before the day is looked at, so it also serves days past the
        // table and times whose date is unknown.
        if (given_) {
            leap = *given_;
            return true;
        }
        if (utcDay > daysFromCivil(kLeapTableLastDate)) {
            error = "--leap-seconds: the samples reach " + dateText(civilFromDays(utcDay)) +
                    ", past " + dateText(kLeapTableLastDate) +
                    ", the last date of the built-in leap second table; give --leap-seconds N "
                    "(GPS - UTC, 18 since 2017-01-01)";
            return false;
        }
        leap = builtInLeapSeconds(utcDay);
        return true;
    }

private:
    std::optional<int> given_;
};

}  // namespace

// Counts years from 1 March, which puts the leap day at the year's end, in eras of 400 years or
// 146097 days. For 1980-01-06: y = 1979, era = 4, yoe = 379, doy = 311, doe = 138737, and 4 *
// 146097 + 138737 - 719468 = 3657, which is kGpsEpochDay.
std::int64_t daysFromCivil(const CivilDate& date) {
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    // Integer division truncates, so a negative year is first lowered by 399; that keeps yoe
    // within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy =
        (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes daysFromCivil step by step. For 3657: doe = 138737, yoe = 379, doy = 311, mp = 10
// (January, counted from March as 0), which gives 1980-01-06.
CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Leap days are taken out before the division by 365; otherwise they would add up and push
    // days late in an era into the next year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

// `date` is written on success alone; a failed parse leaves the caller's value as it was.
bool parseDate(const std::string& text, CivilDate& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto number = [&](std::size_t at, std::size_t length, int& value) {
        const char* first = text.data() + at;
        const auto result = std::from_chars(first, first + length, value);
        // The pointer test makes a field fill its whole width: a month written as "1 " stops at
        // the blank and is refused.
        return result.ec == std::errc() && result.ptr == first + length;
    };
    CivilDate parsed;
    if (!number(0, 4, parsed.year) || !number(5, 2, parsed.month) || !number(8, 2, parsed.day))
        return false;
    // from_chars accepts a minus sign, so a year such as "-123" gets this far and is stopped by
    // the range check.
    if (!isRealDate(parsed)) return false;
    date = parsed;
    return true;
}

bool isRealDate(const CivilDate& date) {
    // The ranges first: the day count below is only sound for them.
    if (date.year < 1980 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > 31)
        return false;
    // A day the month lacks comes back as another date: 2023-02-30 returns as 2023-03-02 and so
    // fails the comparison.
    const CivilDate back = civilFromDays(daysFromCivil(date));
    if (back.year != date.year || back.month != date.month || back.day != date.day) return false;
    return daysFromCivil(date) >= kGpsEpochDay;
}

std::string dateText(const CivilDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Later rows overwrite earlier ones: 1998-12-31 gives 12 and 1999-01-01 gives 13. Days before the
// first row give 0, days after the last row keep its value.
int builtInLeapSeconds(std::int64_t day) {
    int leap = 0;
    for (const LeapStep& step : kLeapSteps)
        if (day >= daysFromCivil(step.from)) leap = step.gpsMinusUtc;
    return leap;
}

CivilDate leapTableLastDate() { return kLeapTableLastDate; }

std::string clockText(double secondsOfDay) {
    const auto nanos = static_cast<std::int64_t>(std::floor(secondsOfDay * 1e9 + 0.5));
    // Exact to the nanosecond; kept below the next minute whatever the rounding.
    std::int64_t whole = floorDiv(secondsOfDay, 1);
    // The nanoseconds are rounded but the whole seconds are cut, so the difference can reach a
    // full second: 59.9999999999 gives whole = 59 and a fraction of 1000000000, held at 999999999.
    std::int64_t fraction = nanos - whole * 1'000'000'000;
    if (fraction >= 1'000'000'000) fraction = 999'999'999;
    if (fraction < 0) fraction = 0;
    const std::int64_t hours = whole / 3600, minutes = whole / 60 % 60, seconds = whole % 60;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09lld", static_cast<long long>(fraction));
    // Trailing zeros go while more than three digits are left: 250000000 becomes 250, and
    // 125400000 becomes 1254.
    std::string decimals(digits);
    while (decimals.size() > 3 && decimals.back() == '0') decimals.pop_back();
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%s", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds),
                  decimals.c_str());
    return text;
}

// Example with a UTC clock: second 17 of GPS week 2000 (from 2018-05-06) has base = 14000 days,
// less 18 leap seconds is -1, so firstDay is day 13999, shift is 86400 and the result is 86399
// less clockSeconds, on 2018-05-05.
bool toScanClock(std::vector<double>& times, const TimeBaseOptions& options, TimeChain& chain,
                 std::string& error) {
    chain = TimeChain{};
    if (options.scale == TimeScale::eSensor || times.empty()) return true;
    chain.converted = true;
    const bool fromGps = isGps(options.scale);
    const bool toGps = options.clockScale == ClockScale::eGps;

    // Each time as base + value, base whole seconds since the GPS epoch
    // (on the input's scale), so no sample loses digits to a large sum.
    std::int64_t base = 0;
    std::string origin;
    bool dayKnown = true;
    if (options.scale == TimeScale::eGpsWeekSeconds) {
        std::int64_t week = 0;
        // A given week wins over a date when both are set.
        if (options.gpsWeek) {
            week = *options.gpsWeek;
        } else if (options.date) {
            // The GPS epoch is a Sunday, so whole sevens of days since then are week numbers:
            // 2018-05-09 is day 14003, which gives week 2000.
            week = (daysFromCivil(*options.date) - kGpsEpochDay) / 7;
        } else {
            error =
                "--time-base gps-week: give the week (--gps-week N) or a date of it (--date "
                "YYYY-MM-DD)";
            return false;
        }
        base = week * kSecondsPerWeek;
        origin = " of week " + std::to_string(week) + " (from " +
                 dateText(civilFromDays(kGpsEpochDay + week * 7)) + ")";
    } else if (options.scale == TimeScale::eUtcSecondsOfDay) {
        // Without a date base stays 0, which is enough as long as no leap second has to be looked
        // up in the table.
        dayKnown = options.date.has_value();
        if (dayKnown) {
            base = (daysFromCivil(*options.date) - kGpsEpochDay) * kSecondsPerDay;
            origin = " from " + dateText(*options.date);
        }
    }
    const bool leapNeeded = fromGps != toGps;
    if (leapNeeded && !dayKnown && !options.leapSeconds) {
        error =
            "--time-base utc-day with --clock-scale gps: give the date (--date YYYY-MM-DD) or "
            "--leap-seconds N";
        return false;
    }

    LeapSource leaps(options);
    double weekShift = 0.0;
    double previous = times.front();
    std::int64_t firstDay = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        double value = times[i];
        if (options.scale == TimeScale::eGpsWeekSeconds) {
            // The raw value is compared with the raw value before it. 604799 followed by 1 adds a
            // week and gives 604801, while a step back of less than half a week adds nothing.
            if (value < previous - static_cast<double>(kSecondsPerWeek) / 2)
                weekShift += static_cast<double>(kSecondsPerWeek);
            previous = value;
            value += weekShift;
        }
        if (leapNeeded) {
            int leap = 0;
            // The UTC day of the sample: GPS's lead undone by the table's
            // value (a day off only within seconds of a leap second).
            const double onScale = static_cast<double>(base) + value;
            const double approximateUtc =
                fromGps
                    ? onScale - builtInLeapSeconds(kGpsEpochDay + floorDiv(onScale, kSecondsPerDay))
                    : onScale;
            const std::int64_t utcDay = kGpsEpochDay + floorDiv(approximateUtc, kSecondsPerDay);
            // On failure the samples before this one are already rewritten but not yet shifted, so
            // `times` is of no use to the caller.
            if (!leaps.at(utcDay, leap, error)) return false;
            if (i == 0) chain.leapFirst = leap;
            chain.leapLast = leap;
            value += fromGps ? -leap : leap;
        }
        // Taken after the leap correction, so that the day is the one the scan clock shows, not
        // the input's.
        if (i == 0 && dayKnown)
            firstDay = floorDiv(static_cast<double>(base) + value, kSecondsPerDay);
        times[i] = value;
    }
    // Seconds of the first sample's day on the clock's scale, less the clock.
    const double shift = static_cast<double>(base - firstDay * kSecondsPerDay);
    // Samples taken before the written clock come out negative.
    for (double& t : times) t = (t + shift) - options.clockSeconds;

    chain.dayKnown = dayKnown;
    // With no known day this is merely the epoch date, so it has a meaning only together with
    // dayKnown.
    chain.firstDay = civilFromDays(kGpsEpochDay + firstDay);
    chain.leapApplied = leapNeeded;
    chain.leapFromTable = leapNeeded && !options.leapSeconds;
    std::string text = std::string("  time ") + scaleName(options.scale) + origin;
    if (leapNeeded) {
        const std::string count =
            chain.leapFirst == chain.leapLast
                ? std::to_string(chain.leapFirst)
                : std::to_string(chain.leapFirst) + " .. " + std::to_string(chain.leapLast);
        text += std::string(fromGps ? " -> UTC less " : " -> GPS plus ") + count +
                " leap seconds (" +
                (options.leapSeconds ? std::string("--leap-seconds")
                                     : "built-in table, known to " + dateText(kLeapTableLastDate)) +
                ")";
    }
    text += std::string(" -> scan clock ") + (toGps ? "GPS" : "UTC") + ", seconds from " +
            clockText(options.clockSeconds) +
            (dayKnown ? " of " + dateText(chain.firstDay) : std::string(" of the first day"));
    chain.description = text;
    return true;
}

}  // namespace qnworld::trajectory
