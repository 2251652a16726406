#include "cli/Georeference.h"

#include <cmath>
#include <filesystem>

#include "plugin/DynamicWorld.h"
#include "qns/QNSLinebyline.h"
#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorExternBase.h"

namespace qnworld::app {

void Interval::add(double value) {
    if (empty()) {
        first = last = value;
        return;
    }
    first = std::min(first, value);
    last = std::max(last, value);
}

namespace {

constexpr std::size_t kProgressLines = 64;

// A point's time in the scan's own time base from the line stamps, for
// scans whose points no synchronised track has timed.
class LineClock {
public:
    explicit LineClock(const QNSLinebyline& reader) : pixels_(reader.Pixel()) {}

    void startLine(const QNSLinebyline& reader) {
        const auto stamp = static_cast<std::uint32_t>(reader.lineAccess->lineValue());
        const auto next = static_cast<std::uint32_t>(reader.nextLineAccess->lineValue());
        if (!haveFirst_) {
            firstStamp_ = stamp;
            haveFirst_ = true;
        }
        lineStart_ = static_cast<std::uint32_t>(stamp - firstStamp_) / 1000.0;
        const double nextStart = static_cast<std::uint32_t>(next - firstStamp_) / 1000.0;
        pixelStep_ = pixels_ > 0 ? (nextStart - lineStart_) / pixels_ : 0.0;
    }
    double time(std::int32_t pixel) const { return pixel * pixelStep_ + lineStart_; }

private:
    std::int32_t pixels_;
    bool haveFirst_ = false;
    std::uint32_t firstStamp_ = 0;
    double lineStart_ = 0.0;
    double pixelStep_ = 0.0;
};

// The track whose state DynamicWorld's recorded-sample members describe:
// the last one it evaluates, provided it is evaluated at all.
const SensorExternBase* timedTrack(const DynamicWorld& world) {
    if (world.tracks.empty()) return nullptr;
    const SensorExternBase* track = world.tracks.back();
    return track->use && track->sync != nullptr ? track : nullptr;
}

void summariseSensors(const DynamicWorld& world, GeorefSummary& summary) {
    if (world.sensorFilePresent)
        summary.sensorFile = qnsdll::QNConvert::UTF16_to_UTF8(world.sensorFileName);
    for (const SensorExternBase* track : world.tracks) {
        summary.samples += static_cast<std::uint64_t>(track->sampleCount);
    }
    const SensorExternBase* track = timedTrack(world);
    if (track != nullptr) {
        summary.syncKind = world.ppsSync ? "pps" : "clock";
        summary.syncOffset = world.trackSyncOffset;
        if (track->sampleCount > 0) {
            summary.sampleTime.add(track->samples[0]->time);
            summary.sampleTime.add(track->samples[track->sampleCount - 1]->time);
        }
    }
}

std::string describeType(const QNSLinebyline& reader) {
    return std::to_string(reader.scanInfo.scannerType());
}

}  // namespace

bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options,
                      std::vector<WorldPoint>& points, GeorefSummary& summary,
                      std::vector<std::string>& warnings, std::string& error,
                      const LineProgress& progress) {
    summary = GeorefSummary{};
    summary.scan = scanPath;
    points.clear();

    std::unique_ptr<QNSLinebyline> reader = qnstandin::openScan(scanPath, error);
    if (!reader) return false;
    summary.lines = reader->Lines();
    summary.pointsPerLine = reader->Pixel();
    if (summary.lines <= 0 || summary.pointsPerLine <= 0) {
        error = scanPath + ": scan has no points (" + std::to_string(summary.lines) + " lines of " +
                std::to_string(summary.pointsPerLine) + " points)";
        return false;
    }

    DynamicWorld* world = DynamicInstall(reader.get(), options.log);
    if (world == nullptr) {
        error = scanPath + ": scanner type " + describeType(*reader) +
                " is not a moving-platform profiler scan (expected type 16, or 114-116 and "
                "214-216 with header item 18 equal to 2)";
        return false;
    }
    world->recordSample = true;
    if (options.log && !world->logStream.is_open()) {
        warnings.push_back(scanPath + ": cannot write the plug-in's log " +
                           std::filesystem::path(scanPath).replace_extension(".log").string() +
                           "; going on without it");
    }
    summariseSensors(*world, summary);
    const SensorExternBase* track = timedTrack(*world);
    if (summary.sensorFile.empty()) {
        warnings.push_back(scanPath + ": no sensor position file was read (" +
                           qnsdll::QNConvert::UTF16_to_UTF8(
                               world->createSensorFileName(reader->CurrentFileNameW())) +
                           "); points are not moved by sensor samples");
    } else if (track == nullptr) {
        warnings.push_back(scanPath +
                           ": the sensor position file gives no synchronised track; "
                           "points are not moved by sensor samples");
    }

    points.reserve(static_cast<std::size_t>(summary.lines) *
                   static_cast<std::size_t>(summary.pointsPerLine));
    LineClock clock(*reader);
    for (std::int32_t line = 0; line < summary.lines; ++line) {
        const std::int32_t reached = line == 0 ? reader->SkipTo(0, false) : reader->advanceLines(1);
        if (reached != line) {
            error = scanPath + ": the reader cannot move to line " + std::to_string(line);
            return false;
        }
        clock.startLine(*reader);
        const QNLineAccess& access = *reader->lineAccess;
        for (std::int32_t pixel = 0; pixel < access.pixels; ++pixel) {
            const float range = access.range != nullptr ? access.range[pixel] : 0.0f;
            if (!(range > 0.0f) || !std::isfinite(range)) {
                ++summary.pointsWithoutRange;
                continue;
            }
            WorldPoint p{};
            QNrgb rgb;
            if (!reader->GetXYZ(pixel, p.x, p.y, p.z) || !reader->GetRGB(pixel, rgb) ||
                !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                ++summary.pointsRejected;
                continue;
            }
            p.r = rgb.red;
            p.g = rgb.green;
            p.b = rgb.blue;
            p.line = line;
            p.pixel = pixel;
            p.time = track != nullptr ? world->scanTime : clock.time(pixel);
            if (track != nullptr && world->sampleIndex >= 0) {
                const double sensorTime = track->currentTime;
                if (sensorTime < summary.sampleTime.first) ++summary.pointsBeforeFirstSample;
                if (sensorTime > summary.sampleTime.last) ++summary.pointsAfterLastSample;
                const double gap = std::fabs(sensorTime - world->sampleTime);
                if (std::isfinite(gap) &&
                    (std::isnan(summary.largestSampleGap) || gap > summary.largestSampleGap)) {
                    summary.largestSampleGap = gap;
                }
            }
            summary.scanTime.add(p.time);
            summary.bounds.x.add(p.x);
            summary.bounds.y.add(p.y);
            summary.bounds.z.add(p.z);
            points.push_back(p);
        }
        if (progress && ((line + 1) % kProgressLines == 0 || line + 1 == summary.lines)) {
            progress(static_cast<std::size_t>(line + 1), static_cast<std::size_t>(summary.lines));
        }
    }
    summary.points = points.size();
    if (points.empty()) {
        error = scanPath + ": scan has no point with a range";
        return false;
    }
    if (summary.pointsBeforeFirstSample + summary.pointsAfterLastSample > 0) {
        warnings.push_back(scanPath + ": " + std::to_string(summary.pointsBeforeFirstSample) +
                           " points before the first and " +
                           std::to_string(summary.pointsAfterLastSample) +
                           " after the last sensor sample took the nearest end sample");
    }
    return true;
}

}  // namespace qnworld::app
