/*
 * Helpers that turn options into files and files into points. simulateInto runs the simulator, and
 * georeference opens a scan, installs the plug-in on the reader before the first line is fetched,
 * and collects the points it delivers. Both record a test failure instead of throwing, and the
 * caller carries on with whatever they return.
 */
#include "SimulatorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::sim::test {

SimulatedFiles simulateInto(const SimulationOptions& options, const std::filesystem::path& folder) {
    SimulatedFiles files;
    std::string error;
    EXPECT_TRUE(simulate(options, folder.string(), files, error)) << error;
    return files;
}

std::vector<WorldPoint> georeference(const std::string& scanPath) {
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(scanPath, error);
    if (!reader) {
        ADD_FAILURE() << error;
        return {};
    }
    if (!DynamicInstall(reader.get(), false)) {
        ADD_FAILURE() << "the scan does not qualify for the plug-in";
        return {};
    }
    std::vector<WorldPoint> points;
    points.reserve(static_cast<std::size_t>(reader->Lines()) *
                   static_cast<std::size_t>(reader->Pixel()));
    // A negative line number marks the end. Points without coordinates or colour are skipped, so
    // the result can be shorter than lines times pixels.
    for (std::int32_t line = reader->SkipTo(0, false); line >= 0; line = reader->advanceLines(1)) {
        for (std::int32_t pixel = 0; pixel < reader->Pixel(); ++pixel) {
            WorldPoint p{};
            QNrgb rgb;
            if (!reader->GetXYZ(pixel, p.x, p.y, p.z) || !reader->GetRGB(pixel, rgb)) continue;
            p.r = rgb.red, p.g = rgb.green, p.b = rgb.blue;
            p.line = line, p.pixel = pixel;
            points.push_back(p);
        }
    }
    return points;
}

}  // namespace qnworld::sim::test
