/*
 * Gives a DynamicWorld damaged, oversized and extreme sensor position files and checks that it
 * refuses them or reads what it can. Small helpers build the bytes, the fixture hands them to the
 * world, and the outcome is read from the return value, the world's state and its log, which have
 * to agree. Further tests cover paths that are no regular file, numbers too large for their type,
 * and a process locale with a decimal comma, which is set for one test and then restored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SensorFileFixture.h"
#include "sensorfile/XmlPrescan.h"
#include "sensors/SensorDataMatrix.h"

namespace {

using namespace sensortest;

// The count must not be negative: the cast would turn -1 into a huge size and reserve would throw.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string nested(int depth, const std::string& open, const std::string& close) {
    return repeat(open, depth) + repeat(close, depth);
}

const std::string kGood =
    fileXml(sensorXml("AngleZ", "rad"), groupXml("AngleZ", {angleSample(0, 0.5)}));

// Hostile files take the error path (or are read as far as they are sound)
// and never crash, hang or abort.
TEST(ReadSensorsHostile, FilesThatCannotBeTrusted) {
    struct Case {
        const char* name;
        std::string bytes;
        // The expected return value of the read, from which the loop also derives the track count
        // and whether the log holds an error.
        bool result;
    };
    const std::string ok = kGood;
    const Case cases[] = {
        {"cut short inside a character", ok.substr(0, 60) + "\xC3", false},
        {"deep nesting", "<qn>" + nested(100000, "<a>", "</a>") + "</qn>", false},
        {"deep nesting cut short", "<qn>" + repeat("<a>", 100000), false},
        {"thousands of attributes",
         "<qn" +
             [] {
                 // Each name differs (a0, a1 and so on), so the element breaks no rule against
                 // repeated attributes and only their number is unusual.
                 std::string a;
                 for (int i = 0; i < 50000; ++i) a += " a" + std::to_string(i) + "=\"1\"";
                 return a;
             }() +
             "/>",
         false},
        {"NUL byte", ok.substr(0, 40) + std::string(1, '\0') + ok.substr(40), false},
        {"invalid UTF-8 in a value", fileXml(sensorXml("AngleZ", "r\xFF"), ""), false},
        {"BOM and garbage", "\xEF\xBB\xBF garbage", false},
        {"not well formed after the sensors",
         "<qn><sensors>" + sensorXml("AngleZ") + "</sensors><datas><data id=\"AngleZ\"><s>" +
             angleSample(0, 1) + "</s></dat></qn>",
         true},
        {"cut short in the samples", ok.substr(0, ok.size() - 30), true},
        {"one sensor declared thousands of times over a large group",
         fileXml(repeat(sensorXml("AngleZ", "rad"), 2100),
                 groupXml("AngleZ", std::vector<std::string>(1000, angleSample(1, 0)))),
         false},
        {"huge values",
         fileXml(sensorXml("AngleZ", "rad", repeat("9", 100000)),
                 groupXml("AngleZ", {"<data_sync value=\"1e999\"/><data_angle "
                                     "value=\"" +
                                     repeat("7", 100000) + "\"/>"})),
         true},
    };
    // A new fixture for each case keeps the log and the tracks of one file out of the next one's
    // checks.
    for (const Case& c : cases) {
        SensorFileFixture f;
        EXPECT_EQ(f.read(c.bytes), c.result) << c.name;
        EXPECT_EQ(f.world->sensorFilePresent, c.result) << c.name;
        EXPECT_EQ(f.world->tracks.size(), c.result ? 1u : 0u) << c.name;
        const std::string log = f.log();
        EXPECT_TRUE(log.find("Read xml File ") == 0) << c.name;
        EXPECT_EQ(log.find("Error while reading") != std::string::npos, !c.result) << c.name;
    }
}

// 1e999 is beyond the range of a double and becomes infinity. 1e300 still fits a double, but
// angleZ is a float, whose largest value is about 3.4e38, so it ends as infinity too.
TEST(ReadSensorsHostile, HugeValuesAreReadAsNumbers) {
    SensorFileFixture f;
    ASSERT_TRUE(f.read(fileXml(
        sensorXml("AngleZ", "rad", repeat("9", 1000)),
        groupXml("AngleZ", {"<data_sync value=\"1e999\"/><data_angle value=\"1e300\"/>"}))));
    ASSERT_EQ(f.combined()->sampleCount, 1);
    const auto& m = *static_cast<const SensorDataMatrix*>(f.combined()->samples[0]);
    EXPECT_TRUE(std::isinf(m.time));
    EXPECT_TRUE(std::isinf(m.angleZ));
}

TEST(ReadSensorsHostile, PathsThatAreNoRegularFile) {
    SensorFileFixture f;
    const auto directory = f.dir.path() / "dir.user.qnpos";
    std::filesystem::create_directory(directory);
    const auto fifo = f.dir.path() / "fifo.user.qnpos";
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {directory, fifo, std::filesystem::path("/dev/null")}) {
        EXPECT_FALSE(f.readName(wide(path.string()))) << path;
        EXPECT_FALSE(f.world->sensorFilePresent) << path;
        EXPECT_TRUE(f.world->sensorFileName.empty()) << path;
        EXPECT_TRUE(f.world->tracks.empty()) << path;
        EXPECT_NE(f.log().find("Can'r read File " + path.string() + "\r\n"), std::string::npos)
            << path;
    }
}

TEST(ReadSensorsHostile, OversizedFileTakesTheErrorPath) {
    SensorFileFixture f;
    const auto path = f.dir.path() / "scan.user.qnpos";
    writeFile(path, kGood);
    // Grows the file to 1073741825 bytes, one more than 1 GiB. The new part reads as zeros and
    // takes no disk space on file systems with sparse files.
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) + 1);
    EXPECT_FALSE(f.readName(f.sensorName));
    EXPECT_FALSE(f.world->sensorFilePresent);
    // The name stays set here, whereas a path that is no regular file leaves it empty.
    EXPECT_EQ(f.world->sensorFileName, f.sensorName);
    EXPECT_NE(f.log().find("Error while reading " + path.string() + " file\r\n"),
              std::string::npos);
}

// Restores the process locale when it goes.
class ScopedLocale {
public:
    // The name is copied into a string because a later setlocale call may overwrite the text it
    // returned.
    explicit ScopedLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// A conversion that followed the locale would stop at the point and read 1.5 as 1. The values used
// are exact in binary, so they can be compared without a tolerance.
TEST(ReadSensorsLocale, DecimalPointUnderDecimalCommaLocale) {
    ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    auto scan =
        timedScan({0, 1000, 2000, 3000}, 4).acquisitionMode(14).field(8, {1, 1, 2, 2}).build();
    SensorFileFixture f(std::move(scan));
    const std::string sensor =
        "<sensor><sensor_id>PosXYZ</sensor_id><sensor_resolution unit=\"m\"/>"
        "<sensor_sync h=\"0\" m=\"0\" s=\"1.5\">time</sensor_sync></sensor>";
    ASSERT_TRUE(f.read(
        fileXml(sensor + "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>1.5</sensor:start>"
                         "<sensor:stop>2.5</sensor:stop></sensorSync>",
                groupXml("PosXYZ", {positionSample(1.5, 0.25, -1.5, 2.75)}))));
    const auto& m = *static_cast<const SensorDataMatrix*>(f.combined()->samples[0]);
    EXPECT_EQ(m.time, 1.5);
    EXPECT_EQ(m.posX, 0.25f);
    EXPECT_EQ(m.posY, -1.5f);
    EXPECT_EQ(m.posZ, 2.75f);
    EXPECT_EQ(m.flagState, 1);
    // PPS start 1.5 at line 2 (2.0 s): offset -0.5.
    EXPECT_DOUBLE_EQ(f.world->trackSyncOffset, -0.5);
}

}  // namespace
