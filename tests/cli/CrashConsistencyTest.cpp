// The tool killed (SIGKILL) at random points of georef, enc and simulate:
// afterwards every output file is either what stood there before or the
// complete new file, never a part of one; and the next run in the folder
// removes the temporaries the killed runs left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKillsPerCommand = 16;

// One command and the files it writes.
struct Command {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> outputs;
};

class CrashConsistency : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

    // Runs to the end; fails the test unless it exits 0. Returns seconds.
    double runWhole(const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        const clitest::ChildRun r =
            clitest::waitTool(clitest::startTool(args, path("run.out"), path("run.err")), 120.0);
        EXPECT_TRUE(r.finished && r.exitCode == 0) << testsupport::readFile(path("run.err"));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static std::set<std::string> namesIn(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Kills `command` at random points; each time first puts `before` (empty
    // text: no file) in place of its outputs, and afterwards finds each
    // output equal to `before` or to `after`.
    void killRepeatedly(const Command& command, const std::vector<std::string>& before,
                        const std::vector<std::string>& after, double wholeSeconds,
                        std::mt19937& random) {
        std::uniform_real_distribution<double> when(0.0, wholeSeconds);
        int interrupted = 0;
        for (int k = 0; k < kKillsPerCommand; ++k) {
            for (std::size_t i = 0; i < command.outputs.size(); ++i) {
                fs::remove(command.outputs[i]);
                if (!before[i].empty()) testsupport::writeFile(command.outputs[i], before[i]);
            }
            const double delay = when(random);
            const clitest::ChildRun r = clitest::killToolAfter(
                clitest::startTool(command.args, path("run.out"), path("run.err")), delay);
            if (!r.finished) ++interrupted;
            for (std::size_t i = 0; i < command.outputs.size(); ++i) {
                const std::string& output = command.outputs[i];
                const std::string now = fs::exists(output) ? testsupport::readFile(output) : "";
                EXPECT_TRUE(now == before[i] || now == after[i])
                    << command.name << ": " << output << " after a kill at " << delay << " s holds "
                    << now.size() << " bytes (before " << before[i].size() << ", complete "
                    << after[i].size() << ")";
            }
        }
        // Enough kills land before the end for the test to mean something.
        EXPECT_GE(interrupted, kKillsPerCommand / 4) << command.name;
    }

    testsupport::TempDir dir_;
};

TEST_F(CrashConsistency, KilledRunsLeaveOldOrCompleteFiles) {
    std::mt19937 random(20261223);
    // The scan georef and enc read, and a previous simulation's set.
    ASSERT_GT(runWhole({"simulate", path("in"), "--lines", "1200", "--points", "100", "--encoder"}),
              0.0);
    ASSERT_GT(runWhole({"simulate", path("sim"), "--lines", "700", "--points", "60"}), 0.0);
    const std::vector<std::string> simFiles = {path("sim/scan.qns"), path("sim/scan.user.qnpos"),
                                               path("sim/scan.truth.json")};
    std::vector<std::string> oldSet;
    for (const std::string& f : simFiles) oldSet.push_back(testsupport::readFile(f));

    const std::string scan = path("in/scan.qns");
    const Command commands[] = {
        {"georef",
         {"georef", scan, "-o", path("in/world.ply"), "--report", path("in/report.json"),
          "--no-progress"},
         {path("in/world.ply"), path("in/report.json")}},
        {"enc", {"enc", scan, "--suffix", "_e"}, {path("in/scan_e.enc")}},
        {"simulate",
         {"simulate", path("sim"), "--lines", "1000", "--points", "80", "--seed", "9"},
         simFiles},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        // The complete new files, from a run to the end. Kills are drawn
        // within the faster of two whole runs, so that on a machine whose
        // load changes most of them still land before the end.
        const double first = runWhole(command.args);
        const double seconds = std::min(first, runWhole(command.args));
        std::vector<std::string> after, before;
        for (std::size_t i = 0; i < command.outputs.size(); ++i) {
            after.push_back(testsupport::readFile(command.outputs[i]));
            ASSERT_FALSE(after.back().empty()) << command.outputs[i];
        }
        if (std::string(command.name) == "simulate") {
            before = oldSet;
        } else if (std::string(command.name) == "georef") {
            before = {"an older cloud", "{\"an\": \"older report\"}"};
        } else {
            before = {""};  // enc never replaces a file: it is absent or whole
        }
        killRepeatedly(command, before, after, seconds, random);
    }
    // What the killed runs left is recognised and swept by the next run.
    // (The last enc run may have been killed before its file was placed.)
    fs::remove(path("in/scan_e.enc"));
    runWhole(commands[0].args);
    runWhole(commands[2].args);
    EXPECT_EQ(namesIn(path("in")),
              (std::set<std::string>{"scan.qns", "scan.user.qnpos", "scan.truth.json", "world.ply",
                                     "report.json"}));
    EXPECT_EQ(namesIn(path("sim")),
              (std::set<std::string>{"scan.qns", "scan.user.qnpos", "scan.truth.json"}));
}

}  // namespace
