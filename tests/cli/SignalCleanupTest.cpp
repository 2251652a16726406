// The tool interrupted by SIGINT, SIGTERM or SIGHUP while it writes: it ends
// by that signal, the outputs hold what stood there before, and none of its
// hidden temporaries stays in the folder (no later sweep needed).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A prefix test on the names directly in the folder: rfind with position 0 can match at the start
// of the name and nowhere else. Subfolders are not searched.
bool holdsTemporary(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".qnw-", 0) == 0) return true;
    return false;
}

// Sends `signal` to `pid` once a temporary shows in `folder`. The status
// the child ended with, or -1 when it ended before any temporary showed.
int signalWhileWriting(pid_t pid, int signal, const fs::path& folder) {
    // With WNOHANG, waitpid gives 0 as long as the child runs. Once the child has ended it gives
    // the pid and reaps the child, so the loop ends with nothing left to wait for.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // The blocking wait after the signal matters: the caller looks at the folder next, and
        // must not do so while the child is still cleaning up.
        if (holdsTemporary(folder)) {
            ::kill(pid, signal);
            ::waitpid(pid, &status, 0);
            return status;
        }
        // A child that hangs is killed after 120 s. Its status is then not -1, so the caller does
        // not start another run, and its check for the signal it sent fails.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

TEST(SignalCleanup, InterruptedRunsLeaveOldOutputsAndNoTemporaries) {
    testsupport::TempDir dir;
    const fs::path in = dir.path() / "in";
    // ASSERT_TRUE returns from the lambda, not from the test: a failed set-up run is recorded but
    // the lines after the call still run.
    const auto run = [&](const std::vector<std::string>& args) {
        const clitest::ChildRun r = clitest::waitTool(
            clitest::startTool(args, (dir.path() / "out").string(), (dir.path() / "err").string()),
            120.0);
        ASSERT_TRUE(r.finished && r.exitCode == 0) << testsupport::readFile(dir.path() / "err");
    };
    run({"simulate", in.string(), "--lines", "1500", "--points", "120"});
    const std::string scan = (in / "scan.qns").string();
    struct Command {
        const char* name;
        std::vector<std::string> args;
        std::vector<fs::path> outputs;
    };
    // simulate writes scan.qns, which both georef commands read. It stands last, so a simulate run
    // that finishes before the signal cannot change their input.
    const std::vector<Command> commands = {
        {"georef ply",
         {"georef", scan, "-o", (in / "world.ply").string(), "--report",
          (in / "report.json").string(), "--no-progress"},
         {in / "world.ply", in / "report.json"}},
        {"georef las",
         {"georef", scan, "-o", (in / "world.las").string(), "--no-progress"},
         {in / "world.las"}},
        {"simulate",
         {"simulate", in.string(), "--lines", "1500", "--points", "120", "--seed", "4"},
         {in / "scan.qns", in / "scan.user.qnpos", in / "scan.truth.json"}},
    };
    for (const Command& command : commands) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(command.name) + ", signal " + std::to_string(signal));
            // An output that does not exist yet gets a placeholder text, so that there is old
            // content to compare with for each output, even before the first georef run.
            std::vector<std::string> before;
            for (const fs::path& output : command.outputs) {
                if (!fs::exists(output)) testsupport::writeFile(output, "an older file");
                before.push_back(testsupport::readFile(output));
            }
            int status = -1;
            // A status of -1 says that the tool ended before a temporary was seen, which tells
            // nothing about signals. The run is then started again, five times at most.
            for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
                status = signalWhileWriting(
                    clitest::startTool(command.args, (dir.path() / "out").string(),
                                       (dir.path() / "err").string()),
                    signal, in);
            }
            ASSERT_NE(status, -1) << "every run ended before it wrote a temporary";
            // WIFSIGNALED is false for a child that catches the signal and exits with a code of
            // its own, so such an ending fails here whatever the code is.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                << "status " << status << ": " << testsupport::readFile(dir.path() / "err");
            for (std::size_t i = 0; i < command.outputs.size(); ++i)
                EXPECT_EQ(testsupport::readFile(command.outputs[i]), before[i])
                    << command.outputs[i];
            // The child is reaped by now and no other run has started, so a temporary found here
            // was left by the interrupted run.
            EXPECT_FALSE(holdsTemporary(in));
        }
    }
}

}  // namespace
