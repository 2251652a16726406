// The parse knows no scan: what a file declares, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "SensorFileText.h"
#include "sensorfile/ParseSensorFile.h"

namespace {

using namespace sensortest;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

qnworld::sensorfile::Content parsed(const std::string& xml) {
    qnworld::sensorfile::Content content;
    EXPECT_EQ(qnworld::sensorfile::parse(xml.data(), xml.size(), content, nullptr, nullptr),
              qnworld::sensorfile::Refusal::eNone);
    return content;
}

// Everything a tool shows comes from the parse: every "sensor" element,
// known or not, with its settings; the last group of each id, counted by
// its elements only; the PPS element as written.
TEST(ParseSensorFile, HoldsWhatTheFileDeclares) {
    const std::string sensors =
        sensorXml("Compass", "deg") + sensorXml("AngleZ", "Deg", "0", "clock") +
        "<sensor><sensor_id>PosXYZ</sensor_id>"
        "<sensor_sync h=\"1\" m=\"2\" s=\"3.5\">time</sensor_sync></sensor>"
        "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>1.5</sensor:start>"
        "<sensor:useTime>0</sensor:useTime></sensorSync>";
    const std::string datas =
        groupXml("AngleZ", {angleSample(9, 9)}) +
        "<data id=\"AngleZ\"><!-- c --><s><data_sync value=\"1\"/><data_angle value=\"2\"/></s>"
        "<?pi x?>text<s><data_angle value=\"7\"/></s></data>" +
        groupXml("PosXYZ", {positionSample(4, 1500, -250, 0)}) + groupXml("Other", {"<x/>"});
    const qnworld::sensorfile::Content c = parsed(fileXml(sensors, datas));

    ASSERT_EQ(c.sensors.size(), 3u);
    EXPECT_EQ(c.sensors[0].id, "Compass");
    EXPECT_EQ(c.sensors[0].kind, qnworld::sensorfile::SensorKind::eUnknown);
    EXPECT_EQ(c.sensors[1].kind, qnworld::sensorfile::SensorKind::eAngle);
    EXPECT_FALSE(c.sensors[1].use);
    EXPECT_EQ(c.sensors[1].unitText, "Deg");
    EXPECT_EQ(c.sensors[1].unit, 0);
    EXPECT_EQ(c.sensors[1].syncName, "clock");
    EXPECT_FALSE(c.sensors[2].hasResolution);
    EXPECT_TRUE(c.sensors[2].hasSync);
    EXPECT_EQ(c.sensors[2].syncHours, 1);
    EXPECT_EQ(c.sensors[2].syncMinutes, 2);
    EXPECT_EQ(c.sensors[2].syncSeconds, 3.5);

    // The later AngleZ group counts: two elements; the comment, the
    // processing instruction and the text are no samples.
    ASSERT_TRUE(c.angles.found);
    ASSERT_EQ(c.angles.samples.size(), 2u);
    EXPECT_EQ(c.angles.samples[0].time, 1.0);
    EXPECT_EQ(c.angles.samples[0].angle, 2.0);
    EXPECT_FALSE(c.angles.samples[1].timed);  // no time element: nothing else read
    EXPECT_EQ(c.angles.samples[1].angle, 0.0);
    ASSERT_EQ(c.positions.samples.size(), 1u);
    EXPECT_EQ(c.positions.samples[0].x, 1500.0);  // as written: no unit applied yet
    EXPECT_FALSE(c.flags.found);
    EXPECT_EQ(c.sampleCount(), 3);

    EXPECT_TRUE(c.pps.present && c.pps.idIsPps && c.pps.use && c.pps.hasStart);
    EXPECT_FALSE(c.pps.hasStop);
    EXPECT_FALSE(c.pps.useTime);
    EXPECT_FALSE(c.pps.effective());
}

// Roll and pitch are read like the heading, into groups of their own; the
// interpolation element counts only directly under "sensors", and only as
// the exact word.
TEST(ParseSensorFile, AttitudeGroupsAndTheInterpolationElement) {
    const std::string attitude = sensorXml("AngleX", "deg") + sensorXml("AngleY", "rad");
    const std::string datas = groupXml("AngleX", {angleSample(1, 2.5), angleSample(2, -1)}) +
                              groupXml("AngleY", {angleSample(1, 0.25)}) +
                              groupXml("AngleZ", {angleSample(1, 90)});
    const qnworld::sensorfile::Content content = parsed(fileXml(attitude, datas));
    ASSERT_EQ(content.sensors.size(), 2u);
    EXPECT_EQ(content.sensors[0].kind, qnworld::sensorfile::SensorKind::eRoll);
    EXPECT_EQ(content.sensors[1].kind, qnworld::sensorfile::SensorKind::ePitch);
    ASSERT_EQ(content.rolls.samples.size(), 2u);
    EXPECT_EQ(content.rolls.samples[1].angle, -1.0);
    ASSERT_EQ(content.pitches.samples.size(), 1u);
    EXPECT_EQ(content.pitches.samples[0].angle, 0.25);
    EXPECT_EQ(content.angles.samples[0].angle, 90.0);

    using qnworld::sensorfile::Interpolation;
    const struct {
        const char* name;
        std::string sensors, datas;
        Interpolation expected;
    } cases[] = {
        {"none", attitude, datas, Interpolation::eNearest},
        {"linear", attitude + "<interpolation>linear</interpolation>", datas,
         Interpolation::eLinear},
        {"blanks around", "<interpolation>\n linear </interpolation>", datas,
         Interpolation::eLinear},
        {"nearest", "<interpolation>nearest</interpolation>", datas, Interpolation::eNearest},
        {"another case", "<interpolation>Linear</interpolation>", datas, Interpolation::eNearest},
        {"inside a data group", attitude,
         "<data id=\"AngleX\"><interpolation>linear</interpolation></data>",
         Interpolation::eNearest},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(fileXml(c.sensors, c.datas)).interpolation, c.expected) << c.name;
    }
}

TEST(ParseSensorFile, Refusals) {
    using qnworld::sensorfile::Refusal;
    const struct {
        const char* name;
        std::string xml;
        Refusal refusal;
    } cases[] = {
        {"no root", "<!-- -->", Refusal::eNoSensors},
        {"no sensors", "<qn><datas/></qn>", Refusal::eNoSensors},
        {"NUL byte", std::string("<qn>\0</qn>", 10), Refusal::eNulByte},
        {"lead byte before ASCII", "<qn><sensors/>\xC3x</qn>", Refusal::eBadUtf8},
        {"deep after a comment whose end tags would hide the depth from a count of '<'",
         "<!--" + repeat("</a>", 300) + "--><qn><sensors/>" + repeat("<a>", 200) +
             repeat("</a>", 200) + "</qn>",
         Refusal::eTooDeep},
        {"many attributes", "<qn><sensors/><a" + repeat(" a=\"1\"", 65) + "/></qn>",
         Refusal::eTooManyAttributes},
    };
    for (const auto& c : cases) {
        qnworld::sensorfile::Content content;
        EXPECT_EQ(qnworld::sensorfile::parse(c.xml.data(), c.xml.size(), content, nullptr, nullptr),
                  c.refusal)
            << c.name;
        EXPECT_EQ(qnworld::sensorfile::parseWholeDocument(std::string(c.xml), content), c.refusal)
            << c.name;
        if (c.refusal != Refusal::eNone) {
            EXPECT_NE(*qnworld::sensorfile::describe(c.refusal), '\0') << c.name;
        }
    }
}

}  // namespace
