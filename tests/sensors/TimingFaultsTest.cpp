// Timing in a sensor position file that would place points wrongly without
// a word: the plug-in logs each fault with its count, and the query
// interfaces carry the counts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SensorFileFixture.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/SensorFileReport.h"

namespace {

using namespace sensortest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The seconds are passed as text, not as a number, so a case can write nan or -inf just as a file
// would hold them. Hours and minutes stay 0, so the seconds alone decide whether the clock is
// finite.
std::string sensor(const std::string& id, const std::string& seconds = "0",
                   const std::string& use = "1", const std::string& sync = "time") {
    return "<sensor><sensor_id>" + id + "</sensor_id><sensor_use>" + use +
           "</sensor_use><sensor_sync h=\"0\" m=\"0\" s=\"" + seconds + "\">" + sync +
           "</sensor_sync></sensor>";
}

// The angle is the same in each sample because these tests look only at the times. Samples are
// written in the order of the vector, which the checks for steps back depend on.
std::string angles(const std::vector<double>& times) {
    std::vector<std::string> samples;
    for (double t : times) samples.push_back(angleSample(t, 0.1));
    return groupXml("AngleZ", samples);
}

std::string flags(const std::vector<double>& times) {
    std::vector<std::string> samples;
    for (double t : times) samples.push_back(flagSample(t, 1));
    return groupXml("Flag", samples);
}

std::string pps(const std::string& start, const std::string& stop, const std::string& use = "1") {
    return "<sensorSync><sensor:id>PPS</sensor:id><sensor:use>" + use +
           "</sensor:use><sensor:start>" + start + "</sensor:start><sensor:stop>" + stop +
           "</sensor:stop></sensorSync>";
}

const std::vector<double> kOrdered = {0, 1, 2, 3};

// Collects the log's warnings, each from the word Warning to the end of its line, with "\r\n"
// turned into "\n". Other lines are dropped: "Sensor Flag found\r\nWarning: x\r\n" gives "Warning:
// x\n".
std::string warnings(const std::string& log) {
    std::string out;
    std::size_t at = 0;
    while ((at = log.find("Warning: ", at)) != std::string::npos) {
        // If the last line has no "\r\n", end is npos: substr then takes the rest of the log, and
        // the next find, starting from npos, ends the loop.
        const std::size_t end = log.find("\r\n", at);
        out += log.substr(at, end - at) + "\n";
        at = end;
    }
    return out;
}

TEST(TimingFaults, LoggedWithTheirCountsAndSummarised) {
    struct Case {
        const char* name;
        std::string xml;
        std::string warnings;  // the log's warning lines, each ended by "\n"
        // Counts the used sensors whose clock seconds are not finite. The two counts below it are
        // sums over the groups of the used sensors, and a group that two sensors share adds to
        // them once.
        std::int32_t clocks;
        std::int64_t notFinite;
        std::int64_t outOfOrder;
        bool ppsBounds;
    };
    // A time is compared with the last finite one before it. In {0, 3, nan, 2} the 2 is held
    // against the 3, which gives one time that is not finite and one step back; in {0, 2, nan, 3}
    // there is no step back. In {0, 2, 1, 3, 0.5} the steps from 2 to 1 and from 3 to 0.5 count,
    // so the result is 2.
    const Case cases[] = {
        {"ordered finite times", fileXml(sensor("AngleZ"), angles(kOrdered)), "", 0, 0, 0, false},
        {"equal times are in order", fileXml(sensor("AngleZ"), angles({0, 1, 1, 2})), "", 0, 0, 0,
         false},
        {"clock seconds nan", fileXml(sensor("AngleZ", "nan"), angles(kOrdered)),
         "Warning: sensor AngleZ: the seconds of its clock are not a finite number\n", 1, 0, 0,
         false},
        {"clock seconds -inf", fileXml(sensor("AngleZ", "-inf"), angles(kOrdered)),
         "Warning: sensor AngleZ: the seconds of its clock are not a finite number\n", 1, 0, 0,
         false},
        {"clock of another kind is no time base",
         fileXml(sensor("AngleZ", "nan", "1", "gps"), angles(kOrdered)), "", 0, 0, 0, false},
        {"sample times nan and inf", fileXml(sensor("AngleZ"), angles({0, kNaN, 2, kInf})),
         "Warning: sensor AngleZ: sample times that are not finite numbers: 2\n", 0, 2, 0, false},
        // A NaN between two times neither hides nor makes a step back.
        {"nan between ascending times", fileXml(sensor("AngleZ"), angles({0, 2, kNaN, 3})),
         "Warning: sensor AngleZ: sample times that are not finite numbers: 1\n", 0, 1, 0, false},
        {"nan between descending times", fileXml(sensor("AngleZ"), angles({0, 3, kNaN, 2})),
         "Warning: sensor AngleZ: sample times that are not finite numbers: 1\n"
         "Warning: sensor AngleZ: sample times earlier than the one before: 1\n",
         0, 1, 1, false},
        {"times out of order", fileXml(sensor("AngleZ"), angles({0, 2, 1, 3, 0.5})),
         "Warning: sensor AngleZ: sample times earlier than the one before: 2\n", 0, 0, 2, false},
        {"each used sensor's group",
         fileXml(sensor("AngleZ") + sensor("Flag"), angles({0, 1, kNaN, 3}) + flags({0, 2, 1, 3})),
         "Warning: sensor AngleZ: sample times that are not finite numbers: 1\n"
         "Warning: sensor Flag: sample times earlier than the one before: 1\n",
         0, 1, 1, false},
        {"a group read twice counts once",
         fileXml(sensor("AngleZ") + sensor("AngleZ"), angles({0, kNaN, 2, 3})),
         "Warning: sensor AngleZ: sample times that are not finite numbers: 1\n", 0, 1, 0, false},
        {"unused sensors are not checked",
         fileXml(sensor("AngleZ") + sensor("Flag", "nan", "0"),
                 angles(kOrdered) + flags({kNaN, 2, 1})),
         "", 0, 0, 0, false},
        {"PPS start nan", fileXml(sensor("AngleZ") + pps("nan", "2"), angles(kOrdered)),
         "Warning: the PPS window's start or stop is not a finite number\n", 0, 0, 0, true},
        {"PPS stop inf", fileXml(sensor("AngleZ") + pps("1", "inf"), angles(kOrdered)),
         "Warning: the PPS window's start or stop is not a finite number\n", 0, 0, 0, true},
        {"PPS switched off", fileXml(sensor("AngleZ") + pps("nan", "nan", "0"), angles(kOrdered)),
         "", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the log to that case's lines. The read has to succeed
        // in the faulty cases too, since such times are reported and not refused.
        SensorFileFixture f;
        ASSERT_TRUE(f.read(c.xml));
        EXPECT_EQ(warnings(f.log()), c.warnings);
        const qnworld::TrackSummary summary = qnworld::summariseTrack(*f.world);
        EXPECT_EQ(summary.clocksNotFinite, c.clocks);
        EXPECT_EQ(summary.sampleTimesNotFinite, c.notFinite);
        EXPECT_EQ(summary.sampleTimesOutOfOrder, c.outOfOrder);
        EXPECT_EQ(summary.ppsBoundsNotFinite, c.ppsBounds);
        // Ties the summary to the log: a row that expects no warning must show no timing fault
        // here, and a row with a warning must show one.
        EXPECT_EQ(summary.hasTimingFaults(), !c.warnings.empty());
    }
}

// The warnings follow the lines of the sensor they belong to; a file
// without faults logs exactly what it logged before.
TEST(TimingFaults, WarningsSitAfterTheirSensorsLines) {
    SensorFileFixture f;
    // Puts every kind of fault into one file to fix the order of the lines: for AngleZ the clock
    // comes before the sample times, Flag's step from 1 back to 0 follows Flag's own line, and the
    // PPS window comes last.
    ASSERT_TRUE(f.read(fileXml(sensor("AngleZ", "nan") + sensor("Flag") + pps("nan", "1"),
                               angles({0, kNaN}) + flags({1, 0}))));
    const std::string path = (f.dir.path() / "scan.user.qnpos").string();
    // The whole log is compared, not only its warnings, so a change to the wording, the order or
    // the "\r\n" line ends fails here.
    EXPECT_EQ(f.log(),
              "Read xml File " + path +
                  "\r\n"
                  "Sensor AngleZ found => use = true\r\n"
                  "Warning: sensor AngleZ: the seconds of its clock are not a finite number\r\n"
                  "Warning: sensor AngleZ: sample times that are not finite numbers: 1\r\n"
                  "Sensor Flag found => use = true\r\n"
                  "Warning: sensor Flag: sample times earlier than the one before: 1\r\n"
                  "Warning: the PPS window's start or stop is not a finite number\r\n");

    SensorFileFixture clean;
    ASSERT_TRUE(clean.read(fileXml(sensor("AngleZ"), angles(kOrdered))));
    EXPECT_EQ(clean.log(), "Read xml File " + (clean.dir.path() / "scan.user.qnpos").string() +
                               "\r\nSensor AngleZ found => use = true\r\n");
}

// The file report counts every declared sensor's group, used or not.
TEST(TimingFaults, ReportCountsEachSensorsGroup) {
    SensorFileFixture f;
    // Writes the file itself and doesn't call f.read, so the counts come from readSensorFile
    // alone.
    writeFile(f.dir.path() / "scan.user.qnpos",
              fileXml(sensor("AngleZ") + sensor("Flag", "0", "0"),
                      angles({0, kNaN, kInf, 3}) + flags({0, 2, 1, 0.5})));
    qnworld::SensorFileReport report;
    ASSERT_TRUE(qnworld::readSensorFile(*f.world, f.sensorName, report));
    ASSERT_EQ(report.sensors.size(), 2u);
    // The entries follow the order of declaration, AngleZ and then Flag. In {0, nan, inf, 3} two
    // times are not finite, and 3 is no step back from 0.
    EXPECT_EQ(report.sensors[0].timesNotFinite, 2);
    EXPECT_EQ(report.sensors[0].timesOutOfOrder, 0);
    EXPECT_EQ(report.sensors[1].timesNotFinite, 0);
    // Flag is switched off, yet its group is counted: {0, 2, 1, 0.5} steps back from 2 to 1 and
    // from 1 to 0.5. The log and the track summary pass over such a sensor.
    EXPECT_EQ(report.sensors[1].timesOutOfOrder, 2);
}

}  // namespace
