/*
 * Runs whole sensor position files through DynamicWorld::ReadSensors and checks three results: the
 * sensors handed to calculateValues, the combined track added at the end of `tracks`, and the log.
 * The first used sensor sets the sample times and the time base of the combined track, and later
 * sensors add their values where the times are equal. A PPS element can then mark samples in a
 * window and replace the clock offset. Most tests build a new SensorFileFixture for each case,
 * because seen sensors, tracks and log lines pile up within one world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SensorFileFixture.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SyncDataTime.h"

namespace {

using namespace sensortest;

// The cast is unchecked and so is the index: use it on a combined track, whose samples are
// SensorDataMatrix, and with `i` below sampleCount.
const SensorDataMatrix& sampleOf(const SensorExternBase& track, int i) {
    return *static_cast<const SensorDataMatrix*>(track.samples[i]);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The strings are matched as a whole, without trimming or folding case: "decree" gives 4 while
// "degree" gives 0, and "mm " with its trailing blank gives 0 as well. An unknown unit does not
// reject the sensor, which still reaches calculateValues with unit 0. There is no data group here,
// so this also holds for a sensor without samples.
TEST(ReadSensors, UnitSpellingsAreExactAndCaseSensitive) {
    struct Case {
        const char* spelling;
        std::int32_t unit;
    };
    const Case cases[] = {
        {"m", 1},   {"M", 1},   {"meter", 1},      {"mm", 2},    {"MM", 2},     {"milimeter", 2},
        {"cm", 3},  {"CM", 3},  {"centimeter", 3}, {"deg", 4},   {"DEG", 4},    {"decree", 4},
        {"rad", 5}, {"RAD", 5}, {"Rad", 5},        {"f", 1 * 6}, {"F", 6},      {"flag", 6},
        {"Deg", 0}, {"Mm", 0},  {"Meter", 0},      {"rAD", 0},   {"degree", 0}, {"millimeter", 0},
        {"", 0},    {"mm ", 0},
    };
    for (const Case& c : cases) {
        SensorFileFixture f;
        ASSERT_TRUE(f.read(fileXml(sensorXml("PosXYZ", c.spelling), "")));
        ASSERT_EQ(f.world->seen.size(), 1u) << c.spelling;
        EXPECT_EQ(f.world->seen[0].unit, c.unit) << '"' << c.spelling << '"';
        EXPECT_EQ(f.world->seen[0].resolution, "0.1");
    }
}

TEST(ReadSensors, UnitScalesPositionsAndConvertsDegrees) {
    struct Case {
        const char* id;
        const char* unit;
        std::string sample;
        std::vector<double> expected;  // x, y, z or the angle as read
    };
    // Leaving z out shows that an absent coordinate comes out as 0.0 and does not reject the
    // sample.
    const std::string missingZ =
        "<data_sync value=\"1\"/><data_x value=\"1500\"/><data_y value=\"-250\"/>";
    const Case cases[] = {
        {"PosXYZ", "mm", missingZ, {1.5, -0.25, 0.0}},
        {"PosXYZ", "cm", missingZ, {15.0, -2.5, 0.0}},
        {"PosXYZ", "m", missingZ, {1500.0, -250.0, 0.0}},
        {"PosXYZ", "Mm", missingZ, {1500.0, -250.0, 0.0}},
    };
    for (const Case& c : cases) {
        SensorFileFixture f;
        ASSERT_TRUE(f.read(fileXml(sensorXml(c.id, c.unit), groupXml(c.id, {c.sample}))));
        ASSERT_EQ(f.world->seen.size(), 1u);
        const SeenSensor& s = f.world->seen[0];
        ASSERT_EQ(s.values.size(), 1u) << c.unit;
        // The recorded values are already in metres: 1500 becomes 1.5 for "mm" and 15.0 for "cm".
        // "Mm" is no known unit, so its 1500 stays 1500.
        EXPECT_DOUBLE_EQ(s.values[0], c.expected[0]) << c.unit;
        EXPECT_DOUBLE_EQ(s.ys[0], c.expected[1]) << c.unit;
        EXPECT_DOUBLE_EQ(s.zs[0], c.expected[2]) << c.unit;
    }

    // 90 "deg": the angle stays as read, the rotation is a quarter turn.
    // 90 "Deg": no unit, 90 radians.
    for (const char* unit : {"deg", "Deg"}) {
        SensorFileFixture f;
        ASSERT_TRUE(
            f.read(fileXml(sensorXml("AngleZ", unit), groupXml("AngleZ", {angleSample(1, 90)}))));
        ASSERT_EQ(f.world->seen.at(0).values.at(0), 90.0);
        const SensorDataMatrix& m = sampleOf(*f.combined(), 0);
        // The combined sample keeps the number from the file in angleZ for either unit; the unit
        // shows only in the rotation.
        EXPECT_EQ(m.angleZ, 90.0f);
        double rows[16];
        m.transform.GetTRMatrix4x4(rows);
        const double theta = std::string(unit) == "deg" ? M_PI / 2 : 90.0;
        EXPECT_NEAR(rows[0], std::cos(theta), 1e-15) << unit;
        EXPECT_NEAR(rows[1], std::sin(theta), 1e-15) << unit;
        EXPECT_NEAR(rows[4], -std::sin(theta), 1e-15) << unit;
    }
}

// The text is read as an integer and any nonzero result means used. "0.9" therefore stops at 0 and
// is off, "7 sensors" gives 7 and is on, and "true" and "yes" hold no number and are off. A
// missing element means used, while one that is present but empty means unused.
TEST(ReadSensors, UseTexts) {
    struct Case {
        const char* text;  // null: no use element
        bool used;
    };
    const Case cases[] = {
        {"1", true},    {"2", true},         {"  1", true},   {"-1", true},
        {"0", false},   {"true", false},     {"yes", false},  {"", false},
        {"0.9", false}, {"7 sensors", true}, {nullptr, true},
    };
    for (const Case& c : cases) {
        SensorFileFixture f;
        std::string sensor = "<sensor><sensor_id>Flag</sensor_id>";
        if (c.text != nullptr) sensor += std::string("<sensor_use>") + c.text + "</sensor_use>";
        sensor += "<sensor_sync>time</sensor_sync></sensor>";
        ASSERT_TRUE(f.read(fileXml(sensor, groupXml("Flag", {flagSample(0, 1)}))));
        const std::string label = c.text ? c.text : "(missing)";
        EXPECT_EQ(f.world->seen.size(), c.used ? 1u : 0u) << label;
        EXPECT_TRUE(contains(f.log(), std::string("Sensor Flag found => use = ") +
                                          (c.used ? "true" : "false") + "\r\n"))
            << label;
        // An unused sensor still leaves a combined track behind, with no samples in it.
        EXPECT_EQ(f.combined()->sampleCount, c.used ? 1 : 0) << label;
    }
}

// Where both spellings are present the underscore one wins, whatever their order in the file:
// PosXYZ beats Flag as the id, and use 1 beats use 0. Resolution and sync appear only with a
// colon, which shows the fallback. The sample follows the same order, so its time is 5 and not 4,
// and x is 1000 mm, or 1.0.
TEST(ReadSensors, SpellingsUnderscoreFirstThenColon) {
    SensorFileFixture f;
    const std::string sensors =
        "<sensor><sensor:id>Flag</sensor:id><sensor_id>PosXYZ</sensor_id>"
        "<sensor:resolution unit=\"mm\">9</sensor:resolution>"
        "<sensor:use>0</sensor:use><sensor_use>1</sensor_use>"
        "<sensor:sync>time</sensor:sync></sensor>";
    const std::string datas = groupXml(
        "PosXYZ", {"<data:sync value=\"4\"/><data_sync value=\"5\"/><data:x value=\"1000\"/>"});
    ASSERT_TRUE(f.read(fileXml(sensors, datas)));
    ASSERT_EQ(f.world->seen.size(), 1u);
    const SeenSensor& s = f.world->seen[0];
    EXPECT_EQ(s.id, "PosXYZ");
    EXPECT_EQ(s.unit, 2);
    EXPECT_EQ(s.resolution, "9");
    EXPECT_EQ(s.syncName, "time");
    EXPECT_NE(f.combined()->sync, nullptr);
    EXPECT_EQ(s.times, std::vector<double>{5.0});
    EXPECT_EQ(s.values, std::vector<double>{1.0});
}

// "Anglez" is no known id and is passed over without a log line, whereas the known but unused
// AngleZ is logged with use = false. PosXYZ is thus the first used sensor and decides the combined
// track, although three sensor entries stand before it.
TEST(ReadSensors, UnknownAndUnusedSensorsAndTheFirstUsedOne) {
    SensorFileFixture f;
    const std::string sensors = sensorXml("Anglez", "rad") + sensorXml("AngleZ", "rad", "0") +
                                "<other/>" + sensorXml("PosXYZ", "m", "1", "clock") +
                                sensorXml("Flag", "flag");
    const std::string datas =
        groupXml("AngleZ", {angleSample(0, 1), angleSample(1, 1)}) +
        groupXml("PosXYZ", {positionSample(0, 1, 2, 3), positionSample(1, 4, 5, 6)}) +
        groupXml("Flag", {flagSample(0, 1), flagSample(1, 0), flagSample(2, 1)});
    ASSERT_TRUE(f.read(fileXml(sensors, datas)));
    const std::string log = f.log();
    EXPECT_FALSE(contains(log, "Anglez"));
    EXPECT_TRUE(contains(log, "Sensor AngleZ found => use = false\r\n"));
    ASSERT_EQ(f.world->seen.size(), 2u);
    EXPECT_EQ(f.world->seen[0].id, "PosXYZ");
    EXPECT_FALSE(f.world->seen[0].hasSync);  // "clock" is no sync kind
    // PosXYZ came first among the used: two combined samples, no sync.
    SensorExternBase& combined = *f.combined();
    ASSERT_EQ(combined.sampleCount, 2);
    // Room is made for 3 samples, as many as the Flag group has, but the count stays at the 2 that
    // PosXYZ supplied.
    EXPECT_EQ(combined.sampleCapacity, 3);
    EXPECT_EQ(combined.sync, nullptr);
    EXPECT_EQ(sampleOf(combined, 1).posX, 4.0f);
    EXPECT_EQ(sampleOf(combined, 1).flagState, 0);
    EXPECT_EQ(sampleOf(combined, 0).flagState, 1);
    // -1000 marks a value that no sensor supplied; AngleZ has samples for both times, but it is
    // unused.
    EXPECT_EQ(sampleOf(combined, 0).angleZ, -1000.0f);
    // The Flag sensor's third sample had nowhere to go.
    EXPECT_TRUE(
        contains(log, "Sensor Flag: 1 samples beyond the 2 of the combined track dropped\r\n"));
    EXPECT_TRUE(f.world->sensorsRead);
    EXPECT_TRUE(f.world->sensorFilePresent);
    EXPECT_EQ(f.world->sensorFileName, f.sensorName);
}

// AngleZ comes first and gives the times 0, 1 and 2. The position at 1.5 equals none of them, so
// it is neither interpolated nor moved to a neighbour, and the sample at 1 keeps the unset -1000.
// The positions at 0 and 2 join their angles.
TEST(ReadSensors, MergeJoinsEqualTimesOnly) {
    SensorFileFixture f;
    const std::string datas =
        groupXml("AngleZ", {angleSample(0, 0.1), angleSample(1, 0.2), angleSample(2, 0.3)}) +
        groupXml("PosXYZ", {positionSample(0, 1, 0, 0), positionSample(1.5, 2, 0, 0),
                            positionSample(2, 3, 0, 0)});
    ASSERT_TRUE(f.read(fileXml(sensorXml("AngleZ", "rad") + sensorXml("PosXYZ", "m"), datas)));
    SensorExternBase& combined = *f.combined();
    ASSERT_EQ(combined.sampleCount, 3);
    EXPECT_EQ(sampleOf(combined, 0).posX, 1.0f);
    EXPECT_EQ(sampleOf(combined, 1).posX, -1000.0f);
    EXPECT_EQ(sampleOf(combined, 1).time, 1.0);
    EXPECT_FLOAT_EQ(sampleOf(combined, 1).angleZ, 0.2f);
    EXPECT_EQ(sampleOf(combined, 2).posX, 3.0f);
    EXPECT_FLOAT_EQ(sampleOf(combined, 2).angleZ, 0.3f);
}

// The second PosXYZ group replaces the first, so the 9s are gone, and the empty group between them
// does no harm. In the second group the third child has no sync element, so its x of 5 is not
// read. It still takes a place, with time -1 and x 0, and the samples after it keep their
// positions.
TEST(ReadSensors, LaterGroupOfOneIdWinsAndEveryChildIsASample) {
    SensorFileFixture f;
    const std::string datas =
        groupXml("PosXYZ", {positionSample(0, 9, 9, 9)}) + "<data/>" +
        groupXml("PosXYZ",
                 {positionSample(0, 1, 0, 0), positionSample(1, 2, 0, 0), "<data_x value=\"5\"/>",
                  positionSample(3, 4, 0, 0), positionSample(4, 5, 0, 0)}) +
        "<!-- a comment between groups -->";
    ASSERT_TRUE(f.read(fileXml(sensorXml("PosXYZ", "m"), datas)));
    ASSERT_EQ(f.world->seen.size(), 1u);
    EXPECT_EQ(f.world->seen[0].times, (std::vector<double>{0, 1, -1, 3, 4}));
    EXPECT_EQ(f.world->seen[0].values, (std::vector<double>{1, 2, 0, 4, 5}));
}

// A file with no used sensor is still a successful read: one track is added, with no samples, no
// time base and an offset of 0.
TEST(ReadSensors, AllSensorsUnusedGiveAnEmptyCombinedTrack) {
    SensorFileFixture f;
    ASSERT_TRUE(f.read(fileXml(sensorXml("AngleZ", "deg", "0") + sensorXml("Flag", "f", "0"),
                               groupXml("AngleZ", {angleSample(0, 1)}))));
    ASSERT_EQ(f.world->tracks.size(), 1u);
    EXPECT_EQ(f.combined()->sampleCount, 0);
    EXPECT_EQ(f.combined()->sync, nullptr);
    EXPECT_EQ(f.world->trackSyncOffset, 0.0);
}

// The offset is the clock time of the scan header less that of the sync element: 10:15:30 less
// 10:14:29.5 is 60.5 s. It has to arrive in the world, in the combined track and in the sensor
// seen by calculateValues, and the other sync fields are carried over to the combined track too.
TEST(ReadSensors, ClockSyncOffsetReachesTheWorld) {
    auto scan = timedScan({0, 1000}, 2).build();
    scan.header.SetLong(11333, 10);
    scan.header.SetLong(11334, 15);
    scan.header.SetLong(11335, 30);
    SensorFileFixture f(std::move(scan));
    const std::string sensor =
        "<sensor><sensor_id>AngleZ</sensor_id>"
        "<sensor_sync h=\"10\" m=\"14\" s=\"29.5\">time</sensor_sync></sensor>";
    ASSERT_TRUE(f.read(fileXml(sensor, groupXml("AngleZ", {angleSample(60, 0)}))));
    EXPECT_DOUBLE_EQ(f.world->trackSyncOffset, 60.5);
    EXPECT_DOUBLE_EQ(f.combined()->syncOffset, 60.5);
    EXPECT_EQ(f.combined()->syncName, "time");
    EXPECT_EQ(f.combined()->syncMinutes, 14);
    EXPECT_FALSE(f.world->ppsSync);
    // The sensor handed to calculateValues carries the offset of its own
    // clock, without a time base of its own.
    ASSERT_EQ(f.world->seen.size(), 1u);
    EXPECT_DOUBLE_EQ(f.world->seen[0].syncOffset, 60.5);
    EXPECT_FALSE(f.world->seen[0].hasSync);
}

// A missing sync element is only logged. The sensor is still read and its sample joins the
// combined track, which then has no time base.
TEST(ReadSensors, SensorWithoutSyncIsLogged) {
    SensorFileFixture f;
    ASSERT_TRUE(f.read(fileXml("<sensor><sensor_id>PosXYZ</sensor_id></sensor>",
                               groupXml("PosXYZ", {positionSample(0, 1, 1, 1)}))));
    EXPECT_TRUE(contains(f.log(), "No sync info for sensor PosXYZ\r\n"));
    ASSERT_EQ(f.combined()->sampleCount, 1);
    EXPECT_EQ(f.combined()->sync, nullptr);
}

// Only the exact text "time" gives a time base; another text is stored as the name and has no
// further effect here. Plain blanks around the word are gone after parsing, but a blank written as
// &#32; is decoded into the text and survives, so "time " does not match.
TEST(ReadSensors, SyncKindOfTheFirstUsedSensor) {
    struct Case {
        const char* text;
        const char* syncName;  // as stored; the parser drops blanks around element text
        bool timeBase;
    };
    const Case cases[] = {
        {"time", "time", true},        {" time\n ", "time", true}, {"Time", "Time", false},
        {"time&#32;", "time ", false}, {"clock", "clock", false},  {"", "", false},
    };
    for (const Case& c : cases) {
        SensorFileFixture f;
        ASSERT_TRUE(f.read(fileXml(sensorXml("AngleZ", "rad", "1", c.text),
                                   groupXml("AngleZ", {angleSample(0, 0)}))));
        ASSERT_EQ(f.world->seen.size(), 1u) << c.text;
        EXPECT_EQ(f.world->seen[0].syncName, c.syncName) << c.text;
        // Only the combined track gets a time base; the sensor carries the
        // offset its clock gives.
        EXPECT_FALSE(f.world->seen[0].hasSync) << c.text;
        EXPECT_EQ(f.combined()->sync != nullptr, c.timeBase) << c.text;
        EXPECT_EQ(f.world->seen[0].syncOffset, f.combined()->syncOffset) << c.text;
    }
}

// Only the first used sensor's sync element sets the combined time base; a
// later one without any still adds its values.
TEST(ReadSensors, LaterSensorWithoutSyncStillJoins) {
    SensorFileFixture f;
    const std::string sensors =
        sensorXml("AngleZ", "rad") + "<sensor><sensor_id>PosXYZ</sensor_id></sensor>";
    ASSERT_TRUE(f.read(fileXml(sensors, groupXml("AngleZ", {angleSample(0, 0.5)}) +
                                            groupXml("PosXYZ", {positionSample(0, 2, 3, 4)}))));
    // The missing element is noted in the log, yet the position at time 0 still joins the angle
    // sample of the same time.
    EXPECT_TRUE(contains(f.log(), "No sync info for sensor PosXYZ\r\n"));
    ASSERT_EQ(f.combined()->sampleCount, 1);
    EXPECT_NE(f.combined()->sync, nullptr);
    EXPECT_EQ(sampleOf(*f.combined(), 0).posX, 2.0f);
    EXPECT_FLOAT_EQ(sampleOf(*f.combined(), 0).angleZ, 0.5f);
}

// A scan with PPS counters (mode 14) that change at line 2, stamp 2000.
qnworld::standin::ScanData ppsScan() {
    auto scan =
        timedScan({0, 1000, 2000, 3000}, 4).acquisitionMode(14).field(8, {1, 1, 2, 2}).build();
    // The clock offset of 60 s is far from the 8 s that the PPS window gives, so the tests can
    // tell which of the two was used.
    scan.header.SetLong(11334, 1);  // clock sync gives 60 s
    return scan;
}

// The sample times lie around a window from 10 to 20: just before it, on its start, inside, on its
// stop and just after it.
std::string ppsXml(const std::string& body) {
    const std::string datas =
        groupXml("AngleZ", {angleSample(9.5, 0), angleSample(10, 0), angleSample(15, 0),
                            angleSample(20, 0), angleSample(20.5, 0)});
    return fileXml(sensorXml("AngleZ", "rad") + "<sensorSync>" + body + "</sensorSync>", datas);
}

TEST(ReadSensors, PpsWindowMarksSamplesAndRebasesTime) {
    for (const bool show : {true, false}) {
        SensorFileFixture f(ppsScan());
        ASSERT_TRUE(
            f.read(ppsXml(std::string("<sensor:id>PPS</sensor:id><sensor:start>10.0</sensor:start>"
                                      "<sensor:stop>20.0</sensor:stop><sensor:show>") +
                          (show ? "1" : "0") + "</sensor:show>")));
        SensorExternBase& combined = *f.combined();
        ASSERT_EQ(combined.sampleCount, 5);
        const int flags[] = {0, 1, 1, 1, 0};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(sampleOf(combined, i).flagState, flags[i]) << i;
            EXPECT_EQ(sampleOf(combined, i).show, flags[i] == 1 && show) << i;
        }
        // useTime missing means on: line 2 (2.0 s) is at sensor time 10.
        EXPECT_TRUE(f.world->ppsSync);
        // The window starts at sensor time 10 and the counter changes at 2.0 s of the scan, so the
        // offset is 10 - 2 = 8 and replaces the 60 of the clock.
        EXPECT_DOUBLE_EQ(f.world->trackSyncOffset, 8.0);
        EXPECT_DOUBLE_EQ(combined.syncOffset, 8.0);
        EXPECT_TRUE(combined.sync != nullptr);
        EXPECT_EQ(combined.syncSeconds, 10.0);
    }
}

// The id has to be exactly "PPS", both start and stop must be given, and the colon spelling is
// required here, unlike in the sensor elements. If one of these is not met, or use is 0, neither
// the marks nor the time change. useTime 0 is the case in between: the window marks its samples,
// but the time base stays with the clock.
TEST(ReadSensors, PpsElementsWithoutEffect) {
    struct Case {
        const char* name;
        std::string body;
        bool marks;  // the window still marks the samples
    };
    const Case cases[] = {
        {"lower-case id",
         "<sensor:id>pps</sensor:id><sensor:start>10</sensor:start>"
         "<sensor:stop>20</sensor:stop>",
         false},
        {"no id", "<sensor:start>10</sensor:start><sensor:stop>20</sensor:stop>", false},
        {"underscore spellings",
         "<sensor_id>PPS</sensor_id><sensor_start>10</sensor_start>"
         "<sensor_stop>20</sensor_stop>",
         false},
        {"switched off",
         "<sensor:id>PPS</sensor:id><sensor:use>0</sensor:use>"
         "<sensor:start>10</sensor:start><sensor:stop>20</sensor:stop>",
         false},
        {"no stop", "<sensor:id>PPS</sensor:id><sensor:start>10</sensor:start>", false},
        {"no start", "<sensor:id>PPS</sensor:id><sensor:stop>20</sensor:stop>", false},
        {"useTime 0",
         "<sensor:id>PPS</sensor:id><sensor:start>10</sensor:start>"
         "<sensor:stop>20</sensor:stop><sensor:useTime>0</sensor:useTime>",
         true},
    };
    for (const Case& c : cases) {
        SensorFileFixture f(ppsScan());
        ASSERT_TRUE(f.read(ppsXml(c.body))) << c.name;
        SensorExternBase& combined = *f.combined();
        EXPECT_FALSE(f.world->ppsSync) << c.name;
        // 60 is the clock offset, so the 8 that the window would give has not been applied.
        EXPECT_DOUBLE_EQ(f.world->trackSyncOffset, 60.0) << c.name;
        EXPECT_DOUBLE_EQ(combined.sync->getOffset(), 60.0) << c.name;
        // Sample 2, at 15, lies inside the window and sample 0, at 9.5, outside. No case has a
        // show element, so even a marked sample is not shown.
        EXPECT_EQ(sampleOf(combined, 2).flagState, c.marks ? 1 : 0) << c.name;
        EXPECT_EQ(sampleOf(combined, 0).flagState, 0) << c.name;
        EXPECT_FALSE(sampleOf(combined, 2).show) << c.name;
    }
}

// An empty name counts as a successful read of nothing: true, without a track or a log line. The
// missing file comes second on the same world on purpose, because it must turn sensorsRead from
// true back to false.
TEST(ReadSensors, EmptyAndMissingFileNames) {
    SensorFileFixture f;
    EXPECT_TRUE(f.readName(u""));
    EXPECT_TRUE(f.world->sensorsRead);
    EXPECT_TRUE(f.world->tracks.empty());
    EXPECT_EQ(f.log(), "");

    const QNWideString missing = wide((f.dir.path() / "none.user.qnpos").string());
    EXPECT_FALSE(f.readName(missing));
    EXPECT_FALSE(f.world->sensorsRead);
    EXPECT_FALSE(f.world->sensorFilePresent);
    EXPECT_TRUE(f.world->sensorFileName.empty());
    EXPECT_TRUE(f.world->tracks.empty());
    // The whole log is compared, so the exact wording and the line end matter, and the empty name
    // before it must have written nothing.
    EXPECT_EQ(f.log(), "Can'r read File " + (f.dir.path() / "none.user.qnpos").string() + "\r\n");
}

// A second read neither clears nor replaces the first track. Code that wants the latest result has
// to take the last entry of `tracks`, as combined() does.
TEST(ReadSensors, GoodReadIsLoggedAndAppendsOneTrackPerCall) {
    SensorFileFixture f;
    const std::string xml =
        fileXml(sensorXml("AngleZ", "rad"), groupXml("AngleZ", {angleSample(0, 0)}));
    ASSERT_TRUE(f.read(xml));
    ASSERT_TRUE(f.read(xml));
    EXPECT_EQ(f.world->tracks.size(), 2u);
    const std::string path = (f.dir.path() / "scan.user.qnpos").string();
    EXPECT_EQ(f.log(), "Read xml File " + path + "\r\nSensor AngleZ found => use = true\r\n" +
                           "Read xml File " + path + "\r\nSensor AngleZ found => use = true\r\n");
}

TEST(GetSensorData, UnknownIdIsLoggedAndMakesNoSample) {
    SensorFileFixture f;
    SensorExternBase sensor;
    // With room for one sample, a count of 0 can only come from the unknown id and not from a full
    // sensor. The element passed next is null, so the id has to be turned down before the element
    // is used.
    sensor.reserveSamples(1);
    f.world->getSensorData(nullptr, "Compass", &sensor);
    EXPECT_EQ(sensor.sampleCount, 0);
    EXPECT_EQ(f.log(), "Unnown Sensor Compass\r\n");
}

// The root is found by its place and not by its name, and a comment in front of it does no harm. A
// declaration in front of a root with another name does make the read fail, as a case of
// DocumentsLackingParts shows.
TEST(ReadSensors, RootOfAnotherNameServesAsRoot) {
    const std::string body = "<sensors>" + sensorXml("Flag", "f") + "</sensors><datas>" +
                             groupXml("Flag", {flagSample(0, 1)}) + "</datas>";
    for (const std::string& xml : {"<qn>" + body + "</qn>", "<world>" + body + "</world>",
                                   "<!--x--><qn>" + body + "</qn>"}) {
        SensorFileFixture f;
        EXPECT_TRUE(f.read(xml)) << xml.substr(0, 12);
        ASSERT_NE(f.combined(), nullptr);
        EXPECT_EQ(f.combined()->sampleCount, 1) << xml.substr(0, 12);
    }
}

// What the reader does with documents that lack what it looks up.
TEST(ReadSensors, DocumentsLackingParts) {
    struct Case {
        const char* name;
        std::string xml;
        bool result;
        std::int32_t samples;  // of the combined track; -1: no track
        std::size_t used;      // sensors given to calculateValues
    };
    const std::string angleData = groupXml("AngleZ", {angleSample(0, 1)});
    // The sensors element is required, and without it the read fails; without datas the read
    // succeeds with an empty combined track. Inside a group each child element counts as a sample,
    // even an empty one, while text, comments and processing instructions do not. A data group
    // without an id matches no sensor, so that sensor is used but has no samples.
    const Case cases[] = {
        {"empty file", "", false, -1, 0},
        {"blanks only", "  \n ", false, -1, 0},
        {"declaration only", "<?xml version=\"1.0\"?>", false, -1, 0},
        {"comment only", "<!-- nothing -->", false, -1, 0},
        {"declaration before a root of another name",
         "<?xml version=\"1.0\"?><world><sensors/></world>", false, -1, 0},
        {"no sensors", "<qn><datas>" + angleData + "</datas></qn>", false, -1, 0},
        {"sensors only text", "<qn>sensors</qn>", false, -1, 0},
        {"no datas", "<qn><sensors>" + sensorXml("AngleZ") + "</sensors></qn>", true, 0, 1},
        {"sensor without id", fileXml("<sensor><sensor_use>1</sensor_use></sensor>", angleData),
         true, 0, 0},
        {"sensor with empty id", fileXml("<sensor><sensor_id/></sensor>", angleData), true, 0, 0},
        {"id only a comment",
         fileXml("<sensor><sensor_id><!--AngleZ--></sensor_id></sensor>", angleData), true, 0, 0},
        {"no resolution",
         fileXml("<sensor><sensor_id>AngleZ</sensor_id><sensor_sync>time</sensor_sync></sensor>",
                 angleData),
         true, 1, 1},
        {"resolution without unit",
         fileXml("<sensor><sensor_id>AngleZ</sensor_id><sensor_resolution/></sensor>", angleData),
         true, 1, 1},
        {"empty use element",
         fileXml("<sensor><sensor_id>AngleZ</sensor_id><sensor_use/></sensor>", angleData), true, 0,
         0},
        {"empty sync element",
         fileXml("<sensor><sensor_id>AngleZ</sensor_id><sensor_sync/></sensor>", angleData), true,
         1, 1},
        {"group without id",
         fileXml(sensorXml("AngleZ"),
                 "<data>" + std::string("<s>") + angleSample(0, 1) + "</s></data>"),
         true, 0, 1},
        {"text and comments in datas and group",
         fileXml(sensorXml("AngleZ"), "text<!--c--><data id=\"AngleZ\">t<!--c--><s>" +
                                          angleSample(0, 1) + "</s><?pi x?></data>"),
         true, 1, 1},
        {"sample without children",
         fileXml(sensorXml("AngleZ"), "<data id=\"AngleZ\"><s/><s>loose text</s></data>"), true, 2,
         1},
        {"sensor element is a comment", fileXml("<!--sensor-->", angleData), true, 0, 0},
        {"empty PPS element", fileXml(sensorXml("AngleZ") + "<sensorSync/>", angleData), true, 1,
         1},
    };
    for (const Case& c : cases) {
        SensorFileFixture f;
        EXPECT_EQ(f.read(c.xml), c.result) << c.name;
        EXPECT_EQ(f.world->sensorsRead, c.result) << c.name;
        EXPECT_EQ(f.world->sensorFilePresent, c.result) << c.name;
        EXPECT_EQ(f.world->seen.size(), c.used) << c.name;
        // A failed read adds no track at all, which differs from a good read whose track is empty.
        // The file exists here, so the log has the reading error and not the line for a file that
        // cannot be opened.
        if (c.samples < 0) {
            EXPECT_TRUE(f.world->tracks.empty()) << c.name;
            EXPECT_TRUE(contains(
                f.log(),
                "Error while reading " + (f.dir.path() / "scan.user.qnpos").string() + " file\r\n"))
                << c.name;
        } else {
            ASSERT_EQ(f.world->tracks.size(), 1u) << c.name;
            EXPECT_EQ(f.combined()->sampleCount, c.samples) << c.name;
            EXPECT_FALSE(contains(f.log(), "Error while reading")) << c.name;
        }
    }
}

}  // namespace
