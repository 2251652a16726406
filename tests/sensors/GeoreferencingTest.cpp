// The installed query interface over a DynamicWorld: the combined track's
// summary, each point's timing, and what the world's read of its sensor
// position file found.
#include "qnworld/plugin/Georeferencing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SensorFileFixture.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/SensorFileReport.h"
#include "sensors/SensorExternBase.h"

namespace {

using namespace sensortest;
using qnworld::SyncKind;

// A scan of four lines a second apart, 4 points a line, installed with the
// plug-in and `xml` beside it as its sensor position file ("" for none).
struct InstalledScan {
    explicit InstalledScan(
        const std::string& xml,
        qnworld::standin::ScanData scan = timedScan({0, 1000, 2000, 3000}, 4).build()) {
        if (!xml.empty()) writeFile(dir.path() / "scan.user.qnpos", xml);
        reader = openReader(std::move(scan), dir.file("scan.qns"));
        world = DynamicInstall(reader.get(), false);
    }
    TempDir dir;
    std::unique_ptr<QNSLinebyline> reader;
    DynamicWorld* world = nullptr;
};

std::string angleFile(const std::string& syncAttributes, const std::string& pps = "") {
    return fileXml("<sensor><sensor_id>AngleZ</sensor_id><sensor_sync " + syncAttributes +
                       ">time</sensor_sync></sensor>" + pps,
                   groupXml("AngleZ", {angleSample(10, 0), angleSample(11, 0), angleSample(12, 0),
                                       angleSample(13, 0)}));
}

TEST(SummariseTrack, KindsCountsAndSpan) {
    qnworld::standin::ScanData clockScan = timedScan({0, 1000, 2000, 3000}, 4).build();
    clockScan.header.SetLong(11335, 10);  // scan clock 00:00:10
    auto ppsScan =
        timedScan({0, 1000, 2000, 3000}, 4).acquisitionMode(14).field(8, {1, 1, 2, 2}).build();
    const std::string pps =
        "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>11</sensor:start>"
        "<sensor:stop>12</sensor:stop></sensorSync>";
    struct Case {
        const char* name;
        std::string xml;
        qnworld::standin::ScanData scan;
        std::int32_t samples;
        SyncKind sync;
        double offset;
    };
    const Case cases[] = {
        {"no file", "", clockScan, 0, SyncKind::eNone, 0.0},
        {"clock", angleFile("h=\"0\" m=\"0\" s=\"0.5\""), clockScan, 4, SyncKind::eClock, 9.5},
        {"no time base",
         fileXml(sensorXml("AngleZ", "rad", "1", "clock"),
                 groupXml("AngleZ", {angleSample(10, 0)})),
         clockScan, 1, SyncKind::eNone, 0.0},
        // The counter changes at line 2, two seconds in: 11 - 2 = 9.
        {"PPS", angleFile("h=\"0\" m=\"0\" s=\"0\"", pps), ppsScan, 4, SyncKind::ePps, 9.0},
    };
    for (const Case& c : cases) {
        InstalledScan s(c.xml, c.scan);
        ASSERT_NE(s.world, nullptr) << c.name;
        const qnworld::TrackSummary t = qnworld::summariseTrack(*s.world);
        EXPECT_EQ(t.sampleCount, c.samples) << c.name;
        EXPECT_EQ(t.sync, c.sync) << c.name;
        EXPECT_DOUBLE_EQ(t.syncOffset, c.offset) << c.name;
        if (c.samples == 4) {
            EXPECT_EQ(t.firstSampleTime, 10.0) << c.name;
            EXPECT_EQ(t.lastSampleTime, 13.0) << c.name;
        } else if (c.samples == 0) {
            EXPECT_TRUE(std::isnan(t.firstSampleTime) && std::isnan(t.lastSampleTime)) << c.name;
        }
    }
}

// Without a synchronised track the point's time comes from the line stamps:
// line start plus its share of the step to the next line (the last line
// lasts as long as the one before).
TEST(PointClock, UntimedPointsTakeTheirTimeFromTheStamps) {
    InstalledScan s("");
    qnworld::PointClock clock(*s.world, *s.reader);
    EXPECT_EQ(s.reader->CurrentLine(), 0);
    const struct {
        std::int32_t line, pixel;
        double time;
    } points[] = {{0, 0, 0.0}, {1, 2, 1.5}, {3, 1, 3.25}, {0, 3, 0.75}};
    for (const auto& p : points) {
        ASSERT_EQ(s.reader->SkipTo(p.line, false), p.line);
        double x, y, z;
        ASSERT_TRUE(s.reader->GetXYZ(p.pixel, x, y, z));
        const qnworld::PointTiming t = clock.lastPoint(*s.reader);
        EXPECT_EQ(t.scanTime, p.time) << p.line << "/" << p.pixel;
        EXPECT_EQ(t.sampleIndex, -1);
        EXPECT_TRUE(std::isnan(t.sensorTime) && std::isnan(t.sampleTime) &&
                    std::isnan(t.sampleGap));
    }
}

// With a synchronised track: the time the track looked up, the sample that
// moved the point and the gap between them; the scan time equals the one
// the line stamps give.
TEST(PointClock, TimedPointsReportTheirSample) {
    qnworld::standin::ScanData scan = timedScan({0, 1000, 2000, 3000}, 4).build();
    scan.header.SetLong(11335, 10);
    InstalledScan s(angleFile("h=\"0\" m=\"0\" s=\"0\""), std::move(scan));
    qnworld::PointClock clock(*s.world, *s.reader);
    const struct {
        std::int32_t line, pixel;
        double scanTime;
        std::int32_t sample;
        double gap;
    } points[] = {
        {0, 0, 0.0, 0, 0.0}, {1, 2, 1.5, 2, 0.5}, {1, 1, 1.25, 1, 0.25}, {3, 3, 3.75, 3, 0.75}};
    for (const auto& p : points) {
        ASSERT_EQ(s.reader->SkipTo(p.line, false), p.line);
        double x, y, z;
        ASSERT_TRUE(s.reader->GetXYZ(p.pixel, x, y, z));
        const qnworld::PointTiming t = clock.lastPoint(*s.reader);
        EXPECT_EQ(t.scanTime, p.scanTime) << p.line << "/" << p.pixel;
        EXPECT_EQ(t.sensorTime, p.scanTime + 10.0) << p.line << "/" << p.pixel;
        EXPECT_EQ(t.sampleIndex, p.sample) << p.line << "/" << p.pixel;
        EXPECT_EQ(t.sampleTime, 10.0 + p.sample) << p.line << "/" << p.pixel;
        EXPECT_DOUBLE_EQ(t.sampleGap, p.gap) << p.line << "/" << p.pixel;
    }
}

// What became of the file, as the world's state tells it, and the reason
// of a refusal from the same read done again.
TEST(SensorFileStatus, ReadRefusedOrMissing) {
    using qnworld::SensorFileStatus;
    const struct {
        const char* name;
        std::string xml;
        SensorFileStatus status;
    } cases[] = {
        {"read", angleFile("h=\"0\" m=\"0\" s=\"0\""), SensorFileStatus::eRead},
        {"refused", "<qn><datas/></qn>", SensorFileStatus::eRefused},
        {"missing", "", SensorFileStatus::eCannotOpen},
    };
    for (const auto& c : cases) {
        InstalledScan s(c.xml);
        ASSERT_NE(s.world, nullptr) << c.name;
        EXPECT_EQ(qnworld::sensorFileStatus(*s.world), c.status) << c.name;
        DynamicWorld again(s.reader.get(), false);
        qnworld::SensorFileReport report;
        qnworld::readSensorFile(again, s.dir.file("scan.user.qnpos"), report);
        EXPECT_EQ(report.status, c.status) << c.name;
        EXPECT_EQ(report.refusal.empty(), c.status != SensorFileStatus::eRefused) << c.name;
    }
    DynamicWorld unnamed(nullptr, false);
    EXPECT_TRUE(unnamed.ReadSensors(u"", nullptr, 0));
    EXPECT_EQ(qnworld::sensorFileStatus(unnamed), SensorFileStatus::eNotRead);
}

// What the world's own read found about the XML's end is what a parse of
// the same file gives; a world that did not bind the file cannot tell.
TEST(SensorFileParseError, TheReadThatMadeTheTrackTells) {
    const std::string good = angleFile("h=\"0\" m=\"0\" s=\"0\"");
    const struct {
        const char* name;
        std::string xml;
        bool tells;
        bool wellFormed;
    } cases[] = {
        {"well formed", good, true, true},
        {"cut short", good.substr(0, good.size() - 20), true, false},
        {"an end tag that does not match", good.substr(0, good.size() - 5) + "</qm>", true, false},
        {"refused", "<qn><datas/></qn>", false, false},
        {"missing", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledScan s(c.xml);
        ASSERT_NE(s.world, nullptr);
        std::string parseError = "stale";
        EXPECT_EQ(qnworld::sensorFileParseError(*s.world, parseError), c.tells);
        qnworld::SensorFileReport check;
        qnworld::checkSensorFile(s.dir.file("scan.user.qnpos"), check);
        if (c.tells) {
            EXPECT_EQ(parseError, check.parseError);
            EXPECT_EQ(parseError.empty(), c.wellFormed) << parseError;
        } else {
            EXPECT_EQ(parseError, "");
        }
    }
}

// The answer follows the world's last read, and a track the host appended
// after it hides the combined track.
TEST(SensorFileParseError, FollowsTheLastReadAndTheLastTrack) {
    const std::string good = angleFile("h=\"0\" m=\"0\" s=\"0\"");
    InstalledScan s(good.substr(0, good.size() - 20));
    std::string parseError;
    ASSERT_TRUE(qnworld::sensorFileParseError(*s.world, parseError));
    ASSERT_FALSE(parseError.empty());

    writeFile(s.dir.path() / "good.xml", good);
    qnworld::SensorFileReport report;
    ASSERT_TRUE(qnworld::readSensorFile(*s.world, s.dir.file("good.xml"), report));
    EXPECT_TRUE(qnworld::sensorFileParseError(*s.world, parseError));
    EXPECT_EQ(parseError, "");

    s.world->tracks.push_back(new SensorExternBase());
    EXPECT_FALSE(qnworld::sensorFileParseError(*s.world, parseError));
}

}  // namespace
