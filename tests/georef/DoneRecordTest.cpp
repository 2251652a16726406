// The done record beside a finished cloud: it agrees only while the cloud, the scan, the
// sensor position file and the options are as they were; any change of size, modification
// time, first or last MiB, or option makes the cloud again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "georef/DoneRecord.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace qnworld::georef;

constexpr std::size_t kMiB = 1 << 20;

// Moves the file's modification time by `seconds`, its bytes untouched.
void touch(const std::string& path, long seconds) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Overwrites one byte at `offset`, keeping size and modification time.
void patchByte(const std::string& path, std::size_t offset) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    std::string bytes = testsupport::readFile(path);
    bytes.at(offset) ^= 1;
    testsupport::writeFile(path, bytes);
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Public: the table's changes reach into the fixture.
class DoneRecordTest : public ::testing::Test {
public:
    DoneRecordTest() {
        item_.scan = at("scan.qns");
        item_.output = at("scan.ply");
        // Larger than two MiB, so that a byte between the hashed ends exists.
        testsupport::writeFile(item_.scan, std::string(2 * kMiB + 4096, 'q'));
        testsupport::writeFile(at("scan.user.qnpos"), "samples");
        testsupport::writeFile(item_.output, "cloud bytes");
    }
    std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
    // The record a run writes once the cloud is in place.
    void recordDone() {
        DoneRecord record = describeInputs(item_, options_);
        record.output = fingerprintFile(item_.output, false);
        std::string error;
        ASSERT_TRUE(writeDoneRecord(record, doneRecordPath(item_.output), error)) << error;
    }
    testsupport::TempDir dir_;
    BatchItem item_;
    BatchOptions options_;
};

TEST_F(DoneRecordTest, AgreesUntilAnInputTheCloudOrAnOptionChanges) {
    const struct {
        const char* what;
        std::function<void(DoneRecordTest&)> change;
        std::string reason;
    } cases[] = {
        {"nothing", [](DoneRecordTest&) {}, ""},
        {"scan size", [](DoneRecordTest& t) { testsupport::writeFile(t.item_.scan, "short"); },
         "scan changed"},
        {"scan mtime", [](DoneRecordTest& t) { touch(t.item_.scan, 5); }, "scan changed"},
        {"scan first MiB", [](DoneRecordTest& t) { patchByte(t.item_.scan, 10); }, "scan changed"},
        {"scan last MiB", [](DoneRecordTest& t) { patchByte(t.item_.scan, 2 * kMiB + 4000); },
         "scan changed"},
        {"sensor file mtime", [](DoneRecordTest& t) { touch(t.at("scan.user.qnpos"), -3); },
         "sensor file changed"},
        {"sensor file gone", [](DoneRecordTest& t) { fs::remove(t.at("scan.user.qnpos")); },
         "sensor file changed"},
        {"another sensor file named",
         [](DoneRecordTest& t) {
             testsupport::writeFile(t.at("day.qnpos"), "samples");
             t.item_.sensors = t.at("day.qnpos");
         },
         "sensor file changed"},
        {"option", [](DoneRecordTest& t) { t.options_.maxGap = 0.5; }, "options changed"},
        {"LAS version", [](DoneRecordTest& t) { t.options_.las12 = true; }, "options changed"},
        {"cloud replaced",
         [](DoneRecordTest& t) { testsupport::writeFile(t.item_.output, "other"); },
         "output changed"},
        {"cloud removed", [](DoneRecordTest& t) { fs::remove(t.item_.output); }, "output changed"},
        {"record removed", [](DoneRecordTest& t) { fs::remove(doneRecordPath(t.item_.output)); },
         "no done record"},
        {"record spoiled",
         [](DoneRecordTest& t) { testsupport::writeFile(doneRecordPath(t.item_.output), "{"); },
         "unreadable done record"},
    };
    for (const auto& c : cases) {
        DoneRecordTest& self = *this;
        testsupport::writeFile(item_.scan, std::string(2 * kMiB + 4096, 'q'));
        testsupport::writeFile(at("scan.user.qnpos"), "samples");
        testsupport::writeFile(item_.output, "cloud bytes");
        item_.sensors.clear();
        options_ = BatchOptions{};
        recordDone();
        ASSERT_EQ(redoReason(item_, options_), "") << c.what;
        c.change(self);
        EXPECT_EQ(redoReason(item_, options_), c.reason) << c.what;
    }
}

TEST_F(DoneRecordTest, ASensorFileThatAppearsMakesTheCloudAgain) {
    fs::remove(at("scan.user.qnpos"));
    recordDone();
    EXPECT_EQ(redoReason(item_, options_), "");
    testsupport::writeFile(at("scan.user.qnpos"), "samples");
    EXPECT_EQ(redoReason(item_, options_), "sensor file changed");
}

TEST_F(DoneRecordTest, TheRecordIsTheSameWheneverItIsWritten) {
    recordDone();
    const std::string first = testsupport::readFile(doneRecordPath(item_.output));
    recordDone();
    EXPECT_EQ(testsupport::readFile(doneRecordPath(item_.output)), first);
    EXPECT_EQ(first.find("mtimeNs\": 0"), first.rfind("mtimeNs\": 0"));  // only the cloud's
}

}  // namespace
