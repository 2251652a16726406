// A split read whose worker threads cannot start or go on, for want of
// address space or descriptors, gives the cloud of one thread and names the
// cause; it never fails a run that one thread completes.
#include <gtest/gtest.h>

#include <filesystem>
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
    static qnsim::SimulationOptions options() {
        qnsim::SimulationOptions options;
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

TEST_F(WorkerFailures, FallBackToTheCloudOfOneThreadAndNameTheCause) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address limit";
    ASSERT_FALSE(oneThread_.empty());
    const std::string failed = "qnworld georef: " + scan_ + ": ";
    const struct {
        const char* name;
        std::string threads;
        std::vector<clitest::ResourceLimit> limits;
        // The warning's text after the scan's name, or empty when any
        // worker may fail or none.
        std::string warning;
    } cases[] = {
        {"one thread in 100 MiB, as the others are measured against",
         "1",
         {{RLIMIT_AS, 100 * kMiB}},
         ""},
        {"auto in 100 MiB: no worker thread starts",
         "auto",
         {{RLIMIT_AS, 100 * kMiB}},
         "7 of 7 worker threads failed (a worker thread cannot start: Resource temporarily "
         "unavailable); the calling thread read on alone, to the same cloud\n"},
        {"auto in 400 MiB", "auto", {{RLIMIT_AS, 400 * kMiB}}, ""},
        {"auto in 600 MiB", "auto", {{RLIMIT_AS, 600 * kMiB}}, ""},
        {"4 threads in 100 MiB", "4", {{RLIMIT_AS, 100 * kMiB}}, ""},
        // The workers read through the main reader's descriptors: they
        // need none of their own. (The child inherits the test's.)
        {"8 threads with 32 descriptors", "8", {{RLIMIT_NOFILE, 32}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run run = georef(c.threads, c.limits);
        ASSERT_TRUE(run.child.finished);
        EXPECT_EQ(run.child.exitCode, 0) << run.err;
        EXPECT_TRUE(run.cloud == oneThread_) << "the cloud differs from one thread's";
        EXPECT_EQ(run.err.find("changed"), std::string::npos) << run.err;
        if (!c.warning.empty()) {
            EXPECT_NE(run.err.find(failed + c.warning), std::string::npos) << run.err;
        }
    }
}

}  // namespace
