// A split read whose worker threads cannot start or go on, for want of
// address space or descriptors, gives the cloud of one thread and names the
// cause; it never fails a run that one thread completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr rlim_t kMiB = rlim_t{1} << 20;

// 3600 lines of 600 points: enough for --threads auto to split the read.
class WorkerFailures : public testsupport::SimulatedScanSuite<WorkerFailures> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 3600;
        options.pointsPerLine = 600;
        return options;
    }
    static void SetUpTestSuite() {
        SimulatedScanSuite::SetUpTestSuite();
        oneThread_ = georef("1", {}).cloud;
    }

protected:
    struct Run {
        clitest::ChildRun child;
        std::string err;
        std::string cloud;
    };
    // The scan georeferenced with `threads` in a child under `limits`; the
    // cloud is read and removed, so that the cases need no room for many.
    static Run georef(const std::string& threads,
                      const std::vector<clitest::ResourceLimit>& limits) {
        const fs::path cloud = dir_ / "w.ply";
        const fs::path err = dir_ / "err.txt";
        Run run;
        run.child = clitest::waitTool(
            clitest::startTool(
                {"georef", scan_, "-o", cloud.string(), "--no-progress", "--threads", threads},
                (dir_ / "out.txt").string(), err.string(), limits),
            120.0);
        run.err = testsupport::readFile(err);
        run.cloud = testsupport::readFile(cloud);
        fs::remove(cloud);
        return run;
    }

    static inline std::string oneThread_;
};

// Which workers fail depends on how the address space is laid out, so the
// warning is matched by its form: how many, the cause, who read on.
TEST_F(WorkerFailures, FallBackToTheCloudOfOneThreadAndNameTheCause) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address limit";
    ASSERT_FALSE(oneThread_.empty());
    const std::string prefix = "qnworld georef: " + scan_ + ": ";
    const std::regex warning(
        "[1-9][0-9]* of [1-9][0-9]* worker threads failed \\((a worker thread cannot start: "
        "Resource temporarily unavailable|not enough memory)\\); (the calling thread read on "
        "alone|the others read their lines), to the same cloud");
    const struct {
        const char* name;
        std::string threads;
        std::vector<clitest::ResourceLimit> limits;
        bool warns;  // some worker must fail; else any may, or none
    } cases[] = {
        {"one thread in 100 MiB, as the others are measured against",
         "1",
         {{RLIMIT_AS, 100 * kMiB}},
         false},
        // An explicit count: on a machine of two cores, auto asks for one
        // worker, which may fit where eight do not.
        {"8 threads in 90 MiB: no worker thread starts", "8", {{RLIMIT_AS, 90 * kMiB}}, true},
        {"auto in 90 MiB", "auto", {{RLIMIT_AS, 90 * kMiB}}, false},
        {"auto in 110 MiB", "auto", {{RLIMIT_AS, 110 * kMiB}}, false},
        {"auto in 120 MiB", "auto", {{RLIMIT_AS, 120 * kMiB}}, false},
        {"auto in 160 MiB", "auto", {{RLIMIT_AS, 160 * kMiB}}, false},
        {"auto in 400 MiB", "auto", {{RLIMIT_AS, 400 * kMiB}}, false},
        {"auto in 600 MiB", "auto", {{RLIMIT_AS, 600 * kMiB}}, false},
        {"4 threads in 110 MiB", "4", {{RLIMIT_AS, 110 * kMiB}}, false},
        // The workers read through the main reader's descriptors: they
        // need none of their own. (The child inherits the test's.)
        {"8 threads with 32 descriptors", "8", {{RLIMIT_NOFILE, 32}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int repeat = 0; repeat < 3; ++repeat) {
            const Run run = georef(c.threads, c.limits);
            ASSERT_TRUE(run.child.finished) << run.err;
            EXPECT_EQ(run.child.exitCode, 0) << run.err;
            EXPECT_TRUE(run.cloud == oneThread_) << "the cloud differs from one thread's";
            bool warned = false;
            std::istringstream lines(run.err);
            for (std::string line; std::getline(lines, line);) {
                if (line.find("worker") == std::string::npos) continue;
                warned = true;
                ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
                EXPECT_TRUE(std::regex_match(line.substr(prefix.size()), warning)) << line;
            }
            if (c.warns) {
                EXPECT_TRUE(warned) << run.err;
            }
            if (c.threads == "1") {
                EXPECT_FALSE(warned) << run.err;
            }
        }
    }
}

}  // namespace
