// A host program over the installed plug-in and stand-in host:
//   host_program MOVING.qns [STATIC.qns]
// opens a scan from a moving platform, installs the plug-in on its reader
// and reads every point in world coordinates (through the sensor position
// file beside the scan), then writes its encoder files (for a scan with
// encoders); given a static scan, it levels that scan from the inclination
// sets in its header.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "qnworld/encoder/EncoderExport.h"
#include "qnworld/level/registerLevel.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace {

std::unique_ptr<QNSLinebyline> open(const char* path) {
    std::string error;
    auto reader = qnstandin::openScan(path, error);
    if (!reader) std::fprintf(stderr, "host_program: %s\n", error.c_str());
    return reader;
}

// Every point of the scan in world coordinates; prints how many there were,
// their bounds and how far in time the farthest point was from its sample.
bool readWorldPoints(QNSLinebyline& reader) {
    DynamicWorld* world = DynamicInstall(&reader, false);
    if (world == nullptr) {
        std::fprintf(stderr, "host_program: not a scan from a moving platform\n");
        return false;
    }
    const qnworld::TrackSummary track = qnworld::summariseTrack(*world);
    std::printf("track: %d samples, sync %s, offset %.3f s\n", track.sampleCount,
                track.sync == qnworld::SyncKind::eNone    ? "none"
                : track.sync == qnworld::SyncKind::eClock ? "clock"
                                                          : "pps",
                track.syncOffset);

    qnworld::PointClock clock(*world, reader);
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    double widestGap = 0.0;
    long points = 0;
    for (std::int32_t line = reader.SkipTo(0, false); line >= 0; line = reader.advanceLines(1)) {
        for (std::int32_t pixel = 0; pixel < reader.Pixel(); ++pixel) {
            double p[3];
            if (!reader.GetXYZ(pixel, p[0], p[1], p[2])) continue;
            const qnworld::PointTiming timing = clock.lastPoint(reader);
            if (timing.sampleGap > widestGap) widestGap = timing.sampleGap;
            for (int k = 0; k < 3; ++k) {
                low[k] = std::fmin(low[k], p[k]);
                high[k] = std::fmax(high[k], p[k]);
            }
            ++points;
        }
    }
    std::printf("world points: %ld, x %.3f .. %.3f, y %.3f .. %.3f, z %.3f .. %.3f m\n", points,
                low[0], high[0], low[1], high[1], low[2], high[2]);
    std::printf("widest point-to-sample gap: %.6f s\n", widestGap);
    return points > 0;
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
    if (!reader || !readWorldPoints(*reader)) return 1;
    if (!MakeEncFile(reader.get(), "")) {
        std::fprintf(stderr, "host_program: no encoder file written for %s\n", argv[1]);
        return 1;
    }
    std::printf("encoder files: done for %s\n", argv[1]);
    return argc == 3 && !level(argv[2]) ? 1 : 0;
}
