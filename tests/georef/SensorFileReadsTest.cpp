// A run reads its sensor position file once, whatever needs it: the main
// world, every worker of a split read and the strict checks all take it
// from one parse, and a file named instead of the one beside the scan is
// the only one read. Every open(2) of the process is counted here (the
// executable is linked with --wrap=open).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "georef/GeorefRun.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

std::mutex openedMutex;
std::map<std::string, int> opened;  // path as opened -> times

int timesOpened(const std::string& path) {
    const std::lock_guard<std::mutex> lock(openedMutex);
    const auto it = opened.find(path);
    return it == opened.end() ? 0 : it->second;
}

void forgetOpens() {
    const std::lock_guard<std::mutex> lock(openedMutex);
    opened.clear();
}

}  // namespace

// The linker sends every call of open from the objects of this executable
// (the plug-in's and the run's static libraries included) here.
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    {
        const std::lock_guard<std::mutex> lock(openedMutex);
        ++opened[path];
    }
    return __real_open(path, flags, mode);
}

namespace {

namespace fs = std::filesystem;
using qnworld::georef::GeorefOptions;

std::string withAttributes(std::string text, int count) {
    std::string attributes;
    for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    return text.replace(text.find("<datas>"), 7, "<datas" + attributes + ">");
}

// 300 lines of 40 points: split into chunks of 100 points, every worker of
// a four-thread run gets lines to read.
class SensorFileReads : public testsupport::SimulatedScanSuite<SensorFileReads> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 300;
        options.pointsPerLine = 40;
        return options;
    }
    static fs::path scanFolder() { return dir_ / "source"; }
};

TEST_F(SensorFileReads, EachRunReadsItsSensorFileOnce) {
    const std::string cut = sensors_.substr(0, sensors_.size() / 2);
    const std::string refused = withAttributes(sensors_, 65);
    const struct {
        const char* name;
        std::optional<std::string> beside;  // the file beside the scan; none: absent
        std::optional<std::string> named;   // read instead of it; none: not named
        int threads;
        bool ok;
        int besideOpens;
        int namedOpens;
    } cases[] = {
        {"beside the scan, one thread", sensors_, {}, 1, true, 1, 0},
        {"beside the scan, split read", sensors_, {}, 4, true, 1, 0},
        {"named, with a file beside the scan, split read", sensors_, sensors_, 4, true, 0, 1},
        {"named, no file beside the scan", {}, sensors_, 1, true, 0, 1},
        {"beside the scan, not well formed", cut, {}, 4, false, 1, 0},
        {"beside the scan, refused", refused, {}, 4, false, 1, 0},
        {"named, refused", sensors_, refused, 4, false, 0, 1},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = temp_->folder("case" + std::to_string(folder++));
        const fs::path scan = dir / "scan.qns";
        fs::copy_file(scan_, scan);
        const fs::path beside = dir / "scan.user.qnpos";
        const fs::path named = dir / "other.qnpos";
        if (c.beside) testsupport::writeFile(beside, *c.beside);
        GeorefOptions options;
        options.threads = c.threads;
        options.chunkPoints = 100;
        options.log = true;
        if (c.named) {
            testsupport::writeFile(named, *c.named);
            options.strict.sensorFile = named.string();
        }
        forgetOpens();
        std::vector<qnworld::WorldPoint> points;
        qnworld::georef::GeorefSummary summary;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_EQ(qnworld::georef::georeferenceScan(scan.string(), options, points, summary,
                                                    warnings, error),
                  c.ok)
            << error;
        EXPECT_EQ(timesOpened(beside.string()), c.besideOpens);
        EXPECT_EQ(timesOpened(named.string()), c.namedOpens);
        // The log tells of the one file read, and of no other.
        const std::string log = testsupport::readFile(dir / "scan.log");
        EXPECT_EQ(log.find((c.named ? beside : named).string()), std::string::npos) << log;
        EXPECT_NE(log.find((c.named ? named : beside).string()), std::string::npos) << log;
    }
}

}  // namespace
