// Uses the installed plug-in as a host would: an in-memory profiler scan,
// DynamicInstall on its reader, one point through the hooks and the
// georeferencing queries.
#include <cstdio>
#include <string>

#include "qnworld/encoder/EncoderExport.h"
#include "qnworld/level/registerLevel.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/SensorFileReport.h"
#include "qnworld/qnstandin/ScanIO.h"

// Each check that fails ends the program with 1, so exit status 0 means that the whole chain
// linked, ran and gave the expected values.
int main() {
    qnworld::standin::ScanData scan;
    scan.description.pixelsPerLine = 1;
    scan.description.lineCount = 1;
    scan.model.angleStep = 0.1;
    scan.allocate(false, false);
    // Pixel 0 adds no angle step, so the check below can ask for y to be exactly 2.0.
    scan.range[0] = 2.0f;
    std::string error;
    auto reader = qnworld::standin::makeReader(scan, u"consumer.qns", error);
    if (!reader) {
        std::fprintf(stderr, "consumer: %s\n", error.c_str());
        return 1;
    }
    DynamicWorld* world = DynamicInstall(reader.get(), false);
    if (world == nullptr) return 1;
    qnworld::PointClock clock(*world, *reader);
    double x = 0, y = 0, z = 0;
    if (!reader->GetXYZ(0, x, y, z) || y != 2.0) return 1;
    if (clock.lastPoint(*reader).scanTime != 0.0) return 1;
    if (qnworld::summariseTrack(*world).sync != qnworld::SyncKind::eNone) return 1;
    qnworld::SensorFileReport report;
    // A second world over the same reader takes the failing read, leaving the installed one out of
    // it.
    DynamicWorld probe(reader.get(), false);
    // The missing file must both return false and report eCannotOpen; either one alone fails the
    // check.
    if (qnworld::readSensorFile(probe, u"no-such.user.qnpos", report) ||
        report.status != qnworld::SensorFileStatus::eCannotOpen)
        return 1;
    qnworld::registerLevel level;
    (void)level;
    return MakeEncFile(reader.get(), "") ? 0 : 1;
}
