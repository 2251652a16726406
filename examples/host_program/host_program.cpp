// A host program over the installed plug-in and stand-in host:
//   host_program MOVING.qns [STATIC.qns]
// opens a scan from a moving platform, installs the plug-in on its reader,
// refuses a sensor position file the tool would refuse, and reads every
// point in world coordinates (through the sensor position file beside the
// scan), then writes its encoder files (for a scan with encoders) and names
// each; given a static scan, it levels that scan from the inclination sets
// in its header. Exit 1 with one line on stderr when anything fails.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "qnworld/encoder/EncoderExport.h"
#include "qnworld/level/registerLevel.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/SensorFileReport.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace {

std::unique_ptr<QNSLinebyline> open(const char* path) {
    std::string error;
    auto reader = qnworld::standin::openScan(path, error);
    if (!reader) std::fprintf(stderr, "host_program: %s\n", error.c_str());
    return reader;
}

const char* syncName(qnworld::SyncKind sync) {
    switch (sync) {
        case qnworld::SyncKind::eClock:
            return "clock";
        case qnworld::SyncKind::ePps:
            return "pps";
        case qnworld::SyncKind::eNone:
            break;
    }
    return "none";
}

// What the tool refuses before it reads a point: a sensor position file that
// was not read, is not well formed, gives no samples, or whose timing places
// points wrongly. One line on stderr naming the file; false then.
bool trackIsUsable(DynamicWorld& world, const char* scanPath) {
    const std::string sensorPath = qnworld::sensorFileName(std::string(scanPath));
    switch (qnworld::sensorFileStatus(world)) {
        case qnworld::SensorFileStatus::eRead:
            break;
        case qnworld::SensorFileStatus::eNotRead:
        case qnworld::SensorFileStatus::eCannotOpen:
            std::fprintf(stderr, "host_program: %s: no sensor position file to read\n",
                         sensorPath.c_str());
            return false;
        case qnworld::SensorFileStatus::eRefused:
            std::fprintf(stderr, "host_program: %s: refused by the plug-in (see %s)\n",
                         sensorPath.c_str(), qnworld::logFileName(std::string(scanPath)).c_str());
            return false;
    }
    std::string parseError;
    if (qnworld::sensorFileParseError(world, parseError) && !parseError.empty()) {
        std::fprintf(stderr, "host_program: %s: not well-formed XML: %s\n", sensorPath.c_str(),
                     parseError.c_str());
        return false;
    }
    const qnworld::TrackSummary track = qnworld::summariseTrack(world);
    std::printf("track: %d samples, sync %s, offset %.3f s\n", track.sampleCount,
                syncName(track.sync), track.syncOffset);
    if (track.sampleCount == 0) {
        std::fprintf(stderr, "host_program: %s: the used sensors give no samples\n",
                     sensorPath.c_str());
        return false;
    }
    if (track.hasTimingFaults()) {
        std::fprintf(stderr,
                     "host_program: %s: sample or clock times that are not finite or "
                     "out of order\n",
                     sensorPath.c_str());
        return false;
    }
    return true;
}

// Every point of the scan in world coordinates; prints how many there were,
// their bounds, how far in time the farthest point was from its sample and
// how many fell outside the samples' time span. False when no point was read
// or more than half lie outside the span (a sensor file of another scan).
bool readWorldPoints(QNSLinebyline& reader, const char* scanPath) {
    DynamicWorld* world = DynamicInstall(&reader, false);
    if (world == nullptr) {
        std::fprintf(stderr, "host_program: %s: not a scan from a moving platform\n", scanPath);
        return false;
    }
    if (!trackIsUsable(*world, scanPath)) return false;
    const qnworld::TrackSummary track = qnworld::summariseTrack(*world);

    qnworld::PointClock clock(*world, reader);
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    double widestGap = 0.0;
    long points = 0, outside = 0;
    for (std::int32_t line = reader.SkipTo(0, false); line >= 0; line = reader.advanceLines(1)) {
        for (std::int32_t pixel = 0; pixel < reader.Pixel(); ++pixel) {
            double p[3];
            if (!reader.GetXYZ(pixel, p[0], p[1], p[2])) continue;
            const qnworld::PointTiming timing = clock.lastPoint(reader);
            if (timing.sampleGap > widestGap) widestGap = timing.sampleGap;
            if (timing.sensorTime < track.firstSampleTime ||
                timing.sensorTime > track.lastSampleTime)
                ++outside;
            for (int k = 0; k < 3; ++k) {
                low[k] = std::fmin(low[k], p[k]);
                high[k] = std::fmax(high[k], p[k]);
            }
            ++points;
        }
    }
    if (points == 0) {
        std::fprintf(stderr, "host_program: %s: no point with coordinates\n", scanPath);
        return false;
    }
    std::printf("world points: %ld, x %.3f .. %.3f, y %.3f .. %.3f, z %.3f .. %.3f m\n", points,
                low[0], high[0], low[1], high[1], low[2], high[2]);
    std::printf("widest point-to-sample gap: %.6f s\n", widestGap);
    std::printf("points outside the samples' time span: %ld\n", outside);
    if (2 * outside > points) {
        std::fprintf(stderr,
                     "host_program: %s: %ld of %ld points lie outside the samples' time span "
                     "(a sensor position file of another scan?)\n",
                     qnworld::sensorFileName(std::string(scanPath)).c_str(), outside, points);
        return false;
    }
    return true;
}

// The encoder files of a scan whose model has encoders; says which it wrote,
// or that the model has none.
bool writeEncoderFiles(QNSLinebyline& reader, const char* scanPath) {
    const char* model = reader.model->modelName();
    if (std::strcmp(model, qnworld::standin::kProfilerEncModelName) != 0) {
        std::printf("encoder files: none (scanner model \"%s\" has no encoders)\n", model);
        return true;
    }
    if (!MakeEncFile(&reader, "")) {
        std::fprintf(stderr, "host_program: %s: not every encoder file was written\n", scanPath);
        return false;
    }
    const QNScanParts& parts = reader.scanParts;
    for (std::int32_t i = parts.first; i < parts.end; ++i) {
        qnsdll::FileName written(parts.parts[static_cast<std::size_t>(i)].fileName);
        written.RemoveExt(".qns");
        written += ".enc";
        std::printf("encoder file: %s\n", written.c_str());
    }
    return true;
}

bool level(const char* path) {
    auto reader = open(path);
    if (!reader) return false;
    qnworld::registerLevel levelling;
    const auto code = levelling.init(reader->header, false, 0.0, 0);
    if (code != qnworld::registerLevel::eLevelOk && code != qnworld::registerLevel::eLevelWarning) {
        std::fprintf(stderr, "host_program: %s cannot be levelled (code %d)\n", path,
                     static_cast<int>(code));
        return false;
    }
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    std::printf("levelling: roll %.4f, pitch %.4f deg\n", levelling.roll * kDegrees,
                levelling.pitch * kDegrees);
    double x = 0.0, y = 0.0, z = 0.0;
    levelling.horizPnt(0.0, 0.0, 1.0, x, y, z);
    std::printf("scanner z axis levelled: (%.6f, %.6f, %.6f)\n", x, y, z);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: host_program MOVING.qns [STATIC.qns]\n");
        return 2;
    }
    auto reader = open(argv[1]);
    if (!reader || !readWorldPoints(*reader, argv[1])) return 1;
    if (!writeEncoderFiles(*reader, argv[1])) return 1;
    return argc == 3 && !level(argv[2]) ? 1 : 0;
}
