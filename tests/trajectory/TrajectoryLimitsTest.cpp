// The import takes as many samples as the plug-in's reader takes from the
// file written from them: the limit comes from the reader's own.
#include <gtest/gtest.h>

#include <string>

#include "sensorfile/ReaderLimits.h"
#include "support/TestSupport.h"
#include "trajectory/TrajectoryImport.h"

namespace {

namespace traj = qnworld::trajectory;
namespace limits = qnworld::sensorfile::limits;

TEST(TrajectoryLimits, TheImportTakesWhatTheReaderTakes) {
    EXPECT_EQ(traj::maxSamples(false), limits::maxPlainSamplesPerGroup(2));
    EXPECT_EQ(traj::maxSamples(true), limits::maxPlainSamplesPerGroup(3));
}

// Six hours at 100 Hz: more than a node count of the whole document would
// allow, well within what the reader's fast path reads.
TEST(TrajectoryLimits, SixHoursAtAHundredHertzAreImported) {
    constexpr std::size_t kSamples = 6 * 3600 * 100;
    std::string table = "time,x,y,z,heading\n";
    table.reserve(kSamples * 24);
    for (std::size_t i = 0; i < kSamples; ++i) {
        table += std::to_string(i / 100) + "." + std::to_string(i % 100 / 10) +
                 std::to_string(i % 10) + ",1,2,3,90\n";
    }
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "six-hours.csv").string();
    testsupport::writeFile(path, table);
    std::string().swap(table);

    traj::ImportOptions options;
    qnworld::sensorfile::SensorFileContent content;
    traj::ImportSummary summary;
    std::string error;
    ASSERT_TRUE(traj::importTrajectory(path, options, nullptr, content, summary, error)) << error;
    EXPECT_EQ(summary.samples, kSamples);
    EXPECT_EQ(summary.lastTime, (kSamples - 1) / 100.0);
}

}  // namespace
