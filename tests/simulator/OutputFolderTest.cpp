/*
 * Both simulators are held to the same contract for their output folder: missing folders are
 * created, the files carry the run's name, and a failure leaves neither files nor a changed
 * result. simulators() hides their different option types behind one function signature, so each
 * test is a single loop over the two.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "simulator/Simulator.h"
#include "simulator/StaticSimulator.h"
#include "support/TestSupport.h"

namespace qnworld::sim {
namespace {

namespace fs = std::filesystem;

using Run =
    std::function<bool(const std::string& outDir, SimulatedFiles& files, std::string& error)>;

struct Simulator {
    // Labels the failure messages and also names the subfolder, so it must be unique and valid as
    // a folder name.
    const char* what;
    Run run;
};

// Both simulators, on small runs, writing "run.*" into a folder.
std::vector<Simulator> simulators() {
    return {{"moving",
             [](const std::string& outDir, SimulatedFiles& files, std::string& error) {
                 SimulationOptions o;
                 o.lines = 20;
                 o.pointsPerLine = 10;
                 return simulate(o, outDir, files, error, "run");
             }},
            {"static", [](const std::string& outDir, SimulatedFiles& files, std::string& error) {
                 StaticOptions o;
                 o.lines = 20;
                 o.pointsPerLine = 10;
                 return simulateStatic(o, outDir, files, error, "run");
             }}};
}

TEST(SimulatorOutputFolder, MissingFoldersAreCreatedAndTheFilesNamedAfterTheRun) {
    const testsupport::TempDir dir;
    for (const Simulator& simulator : simulators()) {
        SCOPED_TRACE(simulator.what);
        // Several levels are missing at once, so creating just the last one would not be enough.
        const std::string folder = (dir.path() / simulator.what / "a" / "b").string();
        SimulatedFiles files;
        std::string error;
        ASSERT_TRUE(simulator.run(folder, files, error)) << error;
        // Compared as text: the paths must be the folder exactly as passed in, a slash and the
        // file name.
        EXPECT_EQ(files.scan, folder + "/run.qns");
        EXPECT_EQ(files.sensors, folder + "/run.user.qnpos");
        EXPECT_EQ(files.truth, folder + "/run.truth.json");
        EXPECT_TRUE(fs::is_regular_file(files.scan));
        EXPECT_TRUE(fs::is_regular_file(files.sensors));
        EXPECT_TRUE(fs::is_regular_file(files.truth));
    }
}

// A folder below a regular file cannot be made: one line naming the folder,
// no files, and the result untouched.
TEST(SimulatorOutputFolder, FolderThatCannotBeCreatedIsNamedAndNothingIsWritten) {
    const testsupport::TempDir dir;
    const fs::path blocker = dir.path() / "blocker";
    testsupport::writeFile(blocker, "a file where a folder would go");
    for (const Simulator& simulator : simulators()) {
        SCOPED_TRACE(simulator.what);
        const std::string folder = (blocker / simulator.what).string();
        // Marker values, so that a write to the result before the failure shows up below.
        SimulatedFiles files{"untouched", "untouched", "untouched"};
        std::string error;
        EXPECT_FALSE(simulator.run(folder, files, error));
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The system's own reason follows and differs between platforms, so it is not
        // compared.
        EXPECT_EQ(error.rfind(folder + ": cannot create the output folder: ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(files.scan, "untouched");
    }
    EXPECT_EQ(testsupport::readFile(blocker), "a file where a folder would go");
    // The blocker must be the one entry left; a default-constructed iterator marks the end.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qnworld::sim
