// The tool against names that are not plain files, and against names at the
// file system's limit. Every run is a child process with a deadline, so a
// run that would block on a FIFO fails instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "cloud/CloudReaders.h"
#include "qnworld/plugin/FilesBesideScan.h"
#include "simulator/Simulator.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDeadlineSeconds = 20.0;

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        qnworld::sim::SimulationOptions options;
        options.lines = 60;
        options.pointsPerLine = 20;
        options.encoder = true;
        qnworld::sim::SimulatedFiles files;
        std::string error;
        ASSERT_TRUE(qnworld::sim::simulate(options, dir_.path().string(), files, error)) << error;
        scan_ = files.scan;
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    // The scan as `name`, with its sensor position file where the plug-in
    // looks for it; returns path(`log`).
    std::string besideCopy(const std::string& name, const std::string& log) const {
        fs::create_directories(fs::path(path(name)).parent_path());
        fs::copy_file(scan_, path(name));
        fs::copy_file(qnworld::sensorFileName(scan_), qnworld::sensorFileName(path(name)));
        return path(log);
    }

    // Runs the tool; false when it did not end by itself within the deadline.
    bool run(const std::vector<std::string>& args, int& exitCode, std::string& err) {
        // The tool's output goes to files in the test folder. They are removed after each run,
        // once stderr has been read, so a later run cannot be judged by an earlier one's text.
        const std::string out = path("run.out"), errFile = path("run.err");
        const clitest::ChildRun r =
            clitest::waitTool(clitest::startTool(args, out, errFile), kDeadlineSeconds);
        exitCode = r.exitCode;
        err = testsupport::readFile(errFile);
        fs::remove(out);
        fs::remove(errFile);
        // The result tells only whether the run ended in time. The exit code is left to the
        // caller, since some cases expect a failure.
        return r.finished;
    }

    testsupport::TempDir dir_;
    std::string scan_;
};

// Opening one end of a FIFO normally waits for the other end. Nothing here ever opens that, so a
// tool that opened the name like a plain file would wait until the deadline. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }

// bind() is what creates the name in the file system, and the name stays after the descriptor is
// closed, so the tool meets a socket that nobody serves.
void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one byte of the zeroed sun_path remains after the copy and
    // ends the name.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// symlink_status looks at the name itself without opening it or following a link, so the check
// cannot block, and a link put in the FIFO's place would not pass for it.
bool isFifo(const std::string& path) { return fs::is_fifo(fs::symlink_status(path)); }

TEST_F(FileSafety, SpecialFilesAreRefusedInOneLineWithoutBlocking) {
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
        std::string stillSpecial;  // the special file, left as it was
    } cases[] = {
        {"enc: the encoder file's name is a FIFO",
         [&] { makeFifo(path("scan_e.enc")); },
         {"enc", scan_, "--suffix", "_e"},
         1,
         path("scan_e.enc") + ": not a regular file; left alone",
         path("scan_e.enc")},
        {"georef: the plug-in's log is a FIFO",
         [&] { makeFifo(path("scan.log")); },
         {"georef", scan_, "--log", "--no-progress"},
         0,
         path("scan.log") + ": not a regular file; going on without it",
         path("scan.log")},
        // The guard checks the log the plug-in opens, whose name follows the
        // plug-in's rule rather than the file system library's.
        {"georef: the log of a scan named only by its extension is a FIFO",
         [&] { makeFifo(besideCopy("hidden/.qns", "hidden/.log")); },
         {"georef", path("hidden/.qns"), "--log", "--no-progress"},
         0,
         path("hidden/.log") + ": not a regular file; going on without it",
         path("hidden/.log")},
        {"georef: the log of a scan in a dotted folder is a FIFO",
         [&] { makeFifo(besideCopy("a.b/run1", "a.b/run1.log")); },
         {"georef", path("a.b/run1"), "--log", "--no-progress"},
         0,
         path("a.b/run1.log") + ": not a regular file; going on without it",
         path("a.b/run1.log")},
        {"georef: the log of a scan whose name has a dot before a backslash is a FIFO",
         [&] { makeFifo(besideCopy("a.b\\run1", "a.b\\run1.log")); },
         {"georef", path("a.b\\run1"), "--log", "--no-progress"},
         0,
         path("a.b\\run1.log") + ": not a regular file; going on without it",
         path("a.b\\run1.log")},
        {"georef: the cloud's name is a FIFO",
         [&] { makeFifo(path("cloud.ply")); },
         {"georef", scan_, "-o", path("cloud.ply"), "--no-progress"},
         1,
         path("cloud.ply") + ": cannot replace: it is not a regular file",
         path("cloud.ply")},
        {"georef: the report's name is a FIFO",
         [&] { makeFifo(path("report.json")); },
         {"georef", scan_, "--report", path("report.json"), "--no-progress"},
         1,
         path("report.json") + ": cannot replace: it is not a regular file",
         path("report.json")},
        {"georef: the scan is a FIFO",
         [&] { makeFifo(path("fifo.qns")); },
         {"georef", path("fifo.qns"), "--no-progress"},
         1,
         path("fifo.qns") + ": cannot open: not a regular file",
         path("fifo.qns")},
        {"info: the scan is a socket",
         [&] { makeSocket(path("socket.qns")); },
         {"info", path("socket.qns")},
         1,
         path("socket.qns") + ": cannot open: not a regular file",
         ""},
        {"level: the scan is a device",
         [] {},
         {"level", "/dev/zero"},
         1,
         "/dev/zero: cannot open: not a regular file",
         ""},
        {"simulate: the truth file's name is a FIFO",
         [&] {
             fs::create_directory(path("sim"));
             makeFifo(path("sim/scan.truth.json"));
         },
         {"simulate", path("sim"), "--lines", "20", "--points", "8"},
         1,
         path("sim/scan.truth.json") + ": cannot replace: it is not a regular file",
         path("sim/scan.truth.json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        int exitCode = 0;
        std::string err;
        ASSERT_TRUE(run(c.args, exitCode, err)) << "blocked";
        EXPECT_EQ(exitCode, c.exitCode) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        if (c.exitCode != 0) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        if (!c.stillSpecial.empty()) {
            EXPECT_TRUE(isFifo(c.stillSpecial));
        }
    }
    // The refused simulation left nothing beside the FIFO.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("sim")), fs::directory_iterator()), 1);
}

// Names of up to 255 bytes work, however long the temporary's name would be
// if it were made from the target's.
TEST_F(FileSafety, OutputsAtTheNameLimitAreWritten) {
    // A scan name of 245 bytes: its sensor file's name (252 bytes) and its
    // outputs' fit the limit, temporaries named after them would not.
    const std::string stem(241, 's');
    // The sensor file must be copied under the same stem, since georef looks for it by the scan's
    // name and these runs do not pass --allow-unmoved.
    fs::copy_file(scan_, path(stem + ".qns"));
    fs::copy_file(path("scan.user.qnpos"), path(stem + ".user.qnpos"));
    // The longest output name made from the stem is the encoder file's, 241 + 6 = 247 bytes. In
    // the last case it is the folder's own name that has the full 255 bytes, while the files in it
    // are short.
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"georef", path(stem + ".qns"), "--no-progress"}, path(stem + ".ply")},
        {{"georef", path(stem + ".qns"), "--format", "las", "--no-progress"}, path(stem + ".las")},
        {{"enc", path(stem + ".qns"), "--suffix", "_e"}, path(stem + "_e.enc")},
        {{"simulate", path(std::string(255, 'd')), "--lines", "20", "--points", "8"},
         path(std::string(255, 'd') + "/scan.qns")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        int exitCode = 0;
        std::string err;
        ASSERT_TRUE(run(c.args, exitCode, err));
        EXPECT_EQ(exitCode, 0) << err;
        EXPECT_TRUE(fs::is_regular_file(c.output));
    }
}

}  // namespace
