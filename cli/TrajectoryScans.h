#pragma once
#include <string>
#include <vector>

namespace qnworld::app {

// What a scan tells of its time: the scanner's clock at its first line
// (header hours, minutes, seconds) and the seconds from its first line's
// time stamp to its last's.
struct ScanSpan {
    std::string path;
    double clock = 0.0;     // seconds of the day on the scanner's clock
    double duration = 0.0;  // seconds
};

// The span of the scan at `path`; false with one line naming it.
bool readScanSpan(const std::string& path, ScanSpan& span, std::string& error);

// The scans a manifest lists: one path a line, relative to the manifest's
// folder unless absolute; blank lines and lines starting with '#' passed
// over. False with one line naming the manifest.
bool readScanManifest(const std::string& path, std::vector<std::string>& scans, std::string& error);

// Where a scan's sensor position file goes within `folder`: the scan's
// file name with ".user.qnpos" in place of its extension.
std::string sensorFileFor(const std::string& scan, const std::string& folder);

// The scan's share of a trajectory whose times (seconds from the sync clock
// `syncClock`, ascending) may run over several days of the clock: the day
// on which the scan's span, widened by `margin` at both ends, overlaps
// samples of `times` (ascending), and that widened span on the trajectory's
// times (a file for the scan holds them less `day` days). `days` is false when the times have no
// date (they are the clock's seconds as given, day 0 only). False when no day overlaps, with
// `error` showing the arithmetic.
struct ScanWindow {
    long day = 0;                    // days after the trajectory's first day
    double first = 0.0, last = 0.0;  // on the trajectory's times, margin included
};
bool scanWindow(const ScanSpan& span, double syncClock, double margin,
                const std::vector<double>& times, bool days, ScanWindow& window,
                std::string& error);

}  // namespace qnworld::app
