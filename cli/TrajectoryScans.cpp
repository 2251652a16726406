/*
 * Places scans on a trajectory's time axis. A scan's header clock and line stamps become a start
 * and a duration in a ScanSpan, which scanWindow then shifts by the sync clock and tries day by
 * day against the sample times. The manifest reader supplies scan paths, and another helper
 * derives an output path from a scan's name. Failures come back as false with a message that names
 * the file concerned.
 */
#include "cli/TrajectoryScans.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "georef/OpenScan.h"
#include "qnworld/qns/QNLineAccess.h"
#include "qnworld/qns/QNSHeader.h"
#include "qnworld/qns/ScanFields.h"
#include "trajectory/DelimitedText.h"
#include "trajectory/TimeBase.h"

namespace qnworld::app {
namespace {

constexpr std::size_t kMaxManifestBytes = std::size_t{16} << 20;
constexpr double kDay = 86400.0;

std::string seconds(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

// Reads the stamp of the line the reader stands on, so SkipTo must have succeeded first. Unsigned,
// so that differences wrap instead of going negative.
std::uint32_t stampOf(const QNSLinebyline& reader) {
    return static_cast<std::uint32_t>(reader.lineAccess->lineValue());
}

}  // namespace

bool readScanSpan(const std::string& path, ScanSpan& span, std::string& error) {
    std::unique_ptr<QNSLinebyline> reader = georef::openScanFile(path, error);
    if (!reader) return false;
    span.path = path;
    const QNSHeader* header = reader->header;
    if (header) {
        span.clock = header->GetLong(headeritem::kScanHours, 0) * 3600.0 +
                     header->GetLong(headeritem::kScanMinutes, 0) * 60.0 +
                     header->GetLong(headeritem::kScanSeconds, 0);
    }
    const std::int32_t lines = reader->Lines();
    if (lines <= 0 || reader->SkipTo(0, false) < 0) {
        error = path + ": the scan has no lines";
        return false;
    }
    const std::uint32_t first = stampOf(*reader);
    if (reader->SkipTo(lines - 1, false) < 0) {
        error = path + ": the scan's last line cannot be read";
        return false;
    }
    // Stamps are milliseconds, subtracted modulo 2^32, so a counter that wraps once still gives
    // the right length: 4294967000 to 704 is 1000, or 1.0 s. A one-line scan gives 0.
    span.duration = static_cast<double>(stampOf(*reader) - first) / 1000.0;
    return true;
}

bool readScanManifest(const std::string& path, std::vector<std::string>& scans,
                      std::string& error) {
    std::string text;
    if (!trajectory::readTextFile(path, kMaxManifestBytes, text, error)) return false;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (std::size_t position = 0; position < text.size();) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(position, end - position);
        position = end + 1;
        // Dropping '\r' lets manifests with CRLF line ends work.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::filesystem::path scan(line.substr(start));
        // With no folder in the manifest's path, `folder` is empty and the scan's path stays as
        // written.
        scans.push_back(scan.is_absolute() ? scan.string() : (folder / scan).string());
    }
    if (scans.empty()) {
        error = path + ": the manifest lists no scans";
        return false;
    }
    return true;
}

// Only the last extension goes: "a.b.qns" gives "a.b.user.qnpos". The scan's own folder is
// ignored, so distinct outputs need distinct stems.
std::string sensorFileFor(const std::string& scan, const std::string& folder) {
    const std::filesystem::path name = std::filesystem::path(scan).filename();
    return (std::filesystem::path(folder) / name.stem()).string() + ".user.qnpos";
}

// `times` must not be empty. The earliest matching day wins, and `window` is left untouched on
// failure. With sync clock 43200 and scan clock 3600, `start` is -39600; day 1 moves it to 46800,
// the next morning.
bool scanWindow(const ScanSpan& span, double syncClock, double margin,
                const std::vector<double>& times, bool days, ScanWindow& window,
                std::string& error) {
    const double start = span.clock - syncClock;
    const double first = times.front(), last = times.back();
    const long firstDay = days ? static_cast<long>(std::floor((first - start) / kDay)) : 0;
    // One day further, because the margin can reach back to the last sample: with `last` 100,
    // `start` 105 and margin 10, the floor gives -1, yet day 0 begins at 95 and matches.
    const long lastDay = days ? static_cast<long>(std::floor((last - start) / kDay)) + 1 : 0;
    for (long day = std::max(0L, firstDay); day <= lastDay; ++day) {
        const double dayStart = static_cast<double>(day) * kDay;
        const double from = dayStart + start - margin;
        const double to = dayStart + start + span.duration + margin;
        // The first sample at or after `from` decides: if it lies past `to`, the window falls in a
        // gap or outside the samples.
        const auto sample = std::lower_bound(times.begin(), times.end(), from);
        if (sample != times.end() && *sample <= to) {
            window = ScanWindow{day, from, to};
            return true;
        }
    }
    error = span.path + ": the scan cannot meet the trajectory: its clock " +
            trajectory::clockText(span.clock) + " less the sync clock " +
            trajectory::clockText(syncClock) + " puts it at sensor time " + seconds(start) +
            " .. " + seconds(start + span.duration) + " s (" + seconds(span.duration) +
            " s long), but the trajectory's samples run " + seconds(first) + " .. " +
            seconds(last) + " s" +
            (days ? " from the first day's " + trajectory::clockText(syncClock) +
                        " (the scan tried on each of their days, a margin of " + seconds(margin) +
                        " s either side)"
                  : "; check the time base (--time-base) and the clock");
    return false;
}

}  // namespace qnworld::app
