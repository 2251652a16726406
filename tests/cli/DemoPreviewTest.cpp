#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "AppHarness.h"
#include "simulator/Preview.h"
#include "support/TestSupport.h"

namespace {

// The demo's preview, decoded by a reader of its own: a top view with north
// up between a title strip and a legend strip. The run starts at the scene's origin heading
// north-east, and the flag window lies early in it, so the red flagged section sits in the lower
// left of the picture, the tunnel's band covers part of it, and the white
// trajectory runs through the band.
TEST(DemoPreview, ShowsTheTunnelFromAboveNorthUp) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const auto r = clitest::runTool(
        {"demo", dir.string(), "--lines", "600", "--points", "90", "--no-progress"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    int width = 0, imageHeight = 0, channels = 0;
    const std::string png = (dir / "preview.png").string();
    unsigned char* pixels = stbi_load(png.c_str(), &width, &imageHeight, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, 1200);
    const int height =
        imageHeight - qnworld::sim::kPreviewTitleHeight - qnworld::sim::kPreviewLegendHeight;
    ASSERT_GT(height, 16);

    // Pixels of the image, and of the map between title and legend strips.
    const auto pixel = [&](int x, int y) {
        return pixels + 3 * (static_cast<long>(y) * width + x);
    };
    const auto at = [&](int x, int y) { return pixel(x, y + qnworld::sim::kPreviewTitleHeight); };
    const auto is = [](const unsigned char* p, int red, int green, int blue) {
        return p[0] == red && p[1] == green && p[2] == blue;
    };
    const unsigned char background[3] = {at(0, 0)[0], at(0, 0)[1], at(0, 0)[2]};
    // Judge the band by cells of 16 x 16 pixels holding any of the cloud.
    constexpr int kCell = 16;
    const int cellsX = width / kCell, cellsY = height / kCell;
    std::vector<bool> covered(static_cast<std::size_t>(cellsX * cellsY), false);
    long red = 0, white = 0;
    double redX = 0.0, redY = 0.0;
    for (int y = 0; y < cellsY * kCell; ++y) {
        for (int x = 0; x < cellsX * kCell; ++x) {
            const unsigned char* p = at(x, y);
            if (is(p, 255, 255, 255)) {
                ++white;
                continue;
            }
            if (is(p, 255, 0, 0)) {
                ++red;
                redX += x;
                redY += y;
            }
            if (p[0] != background[0] || p[1] != background[1] || p[2] != background[2])
                covered[static_cast<std::size_t>((y / kCell) * cellsX + x / kCell)] = true;
        }
    }
    // The strips: light title text; in the legend the colour bar from blue
    // to yellow, the red key, white for the trajectory key, scale bar and
    // north arrow.
    long titleText = 0, legendRed = 0, legendWhite = 0, legendBlue = 0, legendYellow = 0;
    for (int y = 0; y < qnworld::sim::kPreviewTitleHeight; ++y)
        for (int x = 0; x < width; ++x) titleText += pixel(x, y)[0] > 200 ? 1 : 0;
    for (int y = imageHeight - qnworld::sim::kPreviewLegendHeight; y < imageHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixel(x, y);
            legendRed += is(p, 255, 0, 0) ? 1 : 0;
            legendWhite += is(p, 255, 255, 255) ? 1 : 0;
            legendBlue += is(p, 30, 60, 200) ? 1 : 0;
            legendYellow += is(p, 250, 230, 40) ? 1 : 0;
        }
    }
    EXPECT_GT(titleText, 200) << "the title";
    EXPECT_GT(legendRed, 100) << "the flagged key";
    EXPECT_GT(legendWhite, 100) << "trajectory key, scale bar, north arrow";
    EXPECT_GT(legendBlue, 0) << "the colour bar's low end";
    EXPECT_GT(legendYellow, 0) << "the colour bar's high end";
    stbi_image_free(pixels);
    const double band = static_cast<double>(std::count(covered.begin(), covered.end(), true)) /
                        static_cast<double>(covered.size());
    EXPECT_GT(band, 0.2) << "the tunnel's band";
    EXPECT_LT(band, 0.8) << "background around the band";
    EXPECT_GT(white, width) << "the trajectory across the picture";
    ASSERT_GT(red, 0) << "the flagged section";
    EXPECT_LT(redX / red, 0.5 * width) << "flagged section west of the middle";
    EXPECT_GT(redY / red, 0.5 * height) << "flagged section south of the middle (rows grow down)";
}

// The image appears whole or not at all: a path taken by a folder, or a bad
// width, fails with the path named, leaves an earlier image as it was and
// no temporary beside it.
TEST(DemoPreview, FailedWriteLeavesNoPartialImage) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::vector<qnworld::sim::WorldPoint> points = {
        {0.0, 0.0, 0.0, 10, 20, 30, 0, 0, 0.0f, 0.0}, {4.0, 2.0, 1.0, 10, 20, 30, 0, 1, 0.0f, 0.1}};
    const qnworld::sim::GroundTruth truth;
    const std::string png = (dir / "kept.png").string();
    std::string error;
    ASSERT_TRUE(qnworld::sim::writePreview(png, points, truth, "kept", error, 64)) << error;
    const std::string before = testsupport::readFile(png);
    ASSERT_EQ(before.compare(1, 3, "PNG"), 0);
    EXPECT_FALSE(qnworld::sim::writePreview(png, points, truth, "kept", error, 8));
    EXPECT_EQ(testsupport::readFile(png), before);

    const std::string taken = (dir / "taken.png").string();
    std::filesystem::create_directory(taken);
    EXPECT_FALSE(qnworld::sim::writePreview(taken, points, truth, "taken", error, 64));
    EXPECT_NE(error.find(taken), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// georef --preview draws any run's cloud with the track's path from the
// sensor position file, and leaves the cloud as a run without it writes.
TEST(GeorefPreview, DrawsTheRunsCloudAndTrackAndLeavesTheCloudAlone) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    ASSERT_EQ(
        clitest::runTool({"simulate", (dir / "s").string(), "--lines", "300", "--points", "60"})
            .exitCode,
        0);
    const std::string scan = (dir / "s" / "scan.qns").string();
    const std::string png = (dir / "run.png").string();
    auto r = clitest::runTool(
        {"georef", scan, "--no-progress", "-o", (dir / "a.ply").string(), "--preview", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = clitest::runTool({"georef", scan, "--no-progress", "-o", (dir / "b.ply").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(dir / "a.ply"), testsupport::readFile(dir / "b.ply"));

    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 1200);
    long white = 0, cloud = 0;
    for (int y = qnworld::sim::kPreviewTitleHeight; y < height - qnworld::sim::kPreviewLegendHeight;
         ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + 3 * (static_cast<long>(y) * width + x);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
            if (p[0] != p[2]) ++cloud;  // coloured: neither the grey background nor white
        }
    }
    stbi_image_free(pixels);
    EXPECT_GT(white, width) << "the track across the picture";
    EXPECT_GT(cloud, 100000) << "the cloud";

    r = clitest::runTool({"georef", scan, scan, "--no-progress", "--preview", png});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--preview names one picture"), std::string::npos) << r.err;
}

}  // namespace
