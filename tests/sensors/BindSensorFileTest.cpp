// The binding of a parsed file to a scan, which alone makes a time base
// and so moves the reader.
#include <gtest/gtest.h>

#include <string>

#include "SensorFileFixture.h"

namespace {

using namespace sensortest;

// Line-hook calls count the reader's moves: three used sensors with clock
// sync elements and a PPS element that re-bases the time make one time base
// between them, the PPS one, which walks from line 0 to the line where the
// counter changes (line 2).
TEST(BindSensorFile, OneTimeBaseMovesTheReaderOnce) {
    struct Case {
        const char* name;
        std::string pps;
        int moves;
        bool ppsSync;
    };
    const Case cases[] = {
        {"clock sync only", "", 1, false},
        {"PPS re-bases the time",
         "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>10</sensor:start>"
         "<sensor:stop>20</sensor:stop></sensorSync>",
         3, true},
        {"PPS marks only",
         "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>10</sensor:start>"
         "<sensor:stop>20</sensor:stop><sensor:useTime>0</sensor:useTime></sensorSync>",
         1, false},
    };
    for (const Case& c : cases) {
        auto scan =
            timedScan({0, 1000, 2000, 3000}, 4).acquisitionMode(14).field(8, {1, 1, 2, 2}).build();
        SensorFileFixture f(std::move(scan));
        int moves = 0;
        f.reader->lineHook = {&moves, [](QNSLinebyline*, void* context, std::int32_t) {
                                  ++*static_cast<int*>(context);
                              }};
        const std::string sensors =
            sensorXml("AngleZ", "rad") + sensorXml("PosXYZ", "m") + sensorXml("Flag", "f") + c.pps;
        const std::string datas = groupXml("AngleZ", {angleSample(10, 0)}) +
                                  groupXml("PosXYZ", {positionSample(10, 1, 2, 3)}) +
                                  groupXml("Flag", {flagSample(10, 1)});
        ASSERT_TRUE(f.read(fileXml(sensors, datas))) << c.name;
        EXPECT_EQ(moves, c.moves) << c.name;
        EXPECT_EQ(f.world->ppsSync, c.ppsSync) << c.name;
        ASSERT_NE(f.combined()->sync, nullptr) << c.name;
        EXPECT_EQ(f.world->trackSyncOffset, f.combined()->syncOffset) << c.name;
        for (const SeenSensor& s : f.world->seen) EXPECT_FALSE(s.hasSync) << c.name;
    }
}

// Without any time base nothing moves the reader.
TEST(BindSensorFile, NoTimeBaseLeavesTheReaderAlone) {
    SensorFileFixture f;
    int moves = 0;
    f.reader->lineHook = {
        &moves, [](QNSLinebyline*, void* context, std::int32_t) { ++*static_cast<int*>(context); }};
    ASSERT_TRUE(f.read(fileXml(sensorXml("AngleZ", "rad", "1", "clock"),
                               groupXml("AngleZ", {angleSample(0, 0)}))));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(f.reader->CurrentLine(), -1);
    EXPECT_EQ(f.combined()->sync, nullptr);
}

}  // namespace
