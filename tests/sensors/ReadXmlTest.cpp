/*
 * Feeds small XML strings to the readXml methods of four sample types and checks the fields and
 * 4x4 matrices that come out. Element parses the text and owns the document; a test hands its root
 * to readXml with a unit code and a third number, then looks at the sample. For SensorDataMatrix
 * the third number picks what is read beside the time: 1 the angle, 2 the position, 0 nothing
 * more.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <string>

#include "sensorfile/XmlValues.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"

namespace {

// Parses one sample element.
class Element {
public:
    // A parse error is reported with EXPECT because gtest's ASSERT macros cannot be used in a
    // constructor, so the test runs on after it.
    explicit Element(const std::string& xml) {
        document_.Parse(xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        EXPECT_FALSE(document_.Error()) << xml;
    }
    // The element belongs to document_, so the pointer is valid only while this Element lives.
    const TiXmlElement* get() const { return document_.RootElement(); }

private:
    TiXmlDocument document_;
};

// The same text is read as a double for the time and as a 32-bit integer for the flag, and the two
// rules differ: "0x10" is 16.0 but 0, and "-3e1" is -30.0 but -3. Both skip leading blanks and
// stop at the first character that does not fit, so "12abc" gives 12. A value too large for the
// flag ends at 2147483647, and text without a number leaves the initial -1.
TEST(ReadXml, NumberRulesOfAttributes) {
    struct Case {
        const char* value;  // null: attribute missing
        double time;
        std::int32_t flag;
    };
    const Case cases[] = {
        {"2.5", 2.5, 2},     {"12abc", 12.0, 12}, {" 7", 7.0, 7},
        {"abc", -1.0, -1},   {"", -1.0, -1},      {"0x10", 16.0, 0},
        {"-3e1", -30.0, -3}, {nullptr, -1.0, -1}, {"99999999999", 99999999999.0, 2147483647},
    };
    for (const Case& c : cases) {
        const std::string attribute =
            c.value ? std::string(" value=\"") + c.value + "\"" : std::string();
        Element e("<s><data_sync" + attribute + "/><data_flag" + attribute + "/></s>");
        SensorFlag flag;
        // The result depends on the sync element being there, not on its value, so a missing or
        // unreadable number still returns true.
        EXPECT_TRUE(flag.readXml(e.get(), 0, 0)) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(flag.time, c.time) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(flag.flag, c.flag) << (c.value ? c.value : "(missing)");
    }
}

TEST(ReadXml, WithoutTimeElementNothingIsRead) {
    Element e("<s><data_angle value=\"1\"/><data_x value=\"1\"/><data_flag value=\"1\"/></s>");
    SensorAngleAbs angle;
    SensorPosXYZ pos;
    SensorFlag flag;
    SensorDataMatrix matrix;
    EXPECT_FALSE(angle.readXml(e.get(), 4, 0));
    EXPECT_FALSE(pos.readXml(e.get(), 2, 0));
    EXPECT_FALSE(flag.readXml(e.get(), 0, 0));
    EXPECT_FALSE(matrix.readXml(e.get(), 0, 1));
    // Nothing is stored without a time: even the unit passed as 4 is not taken over, and the flag
    // keeps its initial -1.
    EXPECT_EQ(angle.angle, 0.0);
    EXPECT_EQ(angle.unit, 0);
    EXPECT_EQ(pos.x, 0.0);
    EXPECT_EQ(flag.flag, -1);
    EXPECT_EQ(angle.time, -1.0);
}

TEST(ReadXml, AngleRowsForDegreesAndRadians) {
    Element deg("<s><data:sync value=\"1\"/><data:angle value=\"90\"/></s>");
    SensorAngleAbs a;
    ASSERT_TRUE(a.readXml(deg.get(), 4, 0));
    EXPECT_EQ(a.angle, 90.0);
    double m[16];
    a.transform.GetTRMatrix4x4(m);
    // In doubles cos(M_PI / 2) is about 6e-17 rather than 0, hence the computed value in the table
    // and the tolerance of 1e-16. The sine stands at index 1 and its negative at index 4.
    const double c = std::cos(M_PI / 2);
    const double expected[16] = {c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-16) << i;

    Element zero("<s><data_sync value=\"1\"/><data_angle value=\"0\"/></s>");
    SensorAngleAbs b;
    ASSERT_TRUE(b.readXml(zero.get(), 5, 0));
    b.transform.GetTRMatrix4x4(m);
    // Indices 0, 5, 10 and 15 are the diagonal, so a zero angle has to give the exact identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
}

TEST(ReadXml, PositionUnitsScaleToMetresInBothPositionReaders) {
    struct Case {
        std::int32_t unit;
        double metres;  // what 150 in that unit reads as
    };
    const Case cases[] = {{0, 150.0}, {1, 150.0}, {2, 0.15},  {3, 1.5},
                          {4, 150.0}, {5, 150.0}, {6, 150.0}, {99, 150.0}};
    Element e(
        "<s><data:sync value=\"1\"/><data:x value=\"150\"/><data:y value=\"-150\"/>"
        "<data:z value=\"150\"/></s>");
    for (const Case& c : cases) {
        SensorPosXYZ pos;
        ASSERT_TRUE(pos.readXml(e.get(), c.unit, 0));
        EXPECT_EQ(pos.x, c.metres) << c.unit;
        EXPECT_EQ(pos.y, -c.metres) << c.unit;
        EXPECT_EQ(pos.z, c.metres) << c.unit;

        SensorDataMatrix matrix;
        ASSERT_TRUE(matrix.readXml(e.get(), c.unit, 2));
        double m[16];
        matrix.transform.GetTRMatrix4x4(m);
        // Indices 3, 7 and 11 hold the translation, already scaled to metres.
        EXPECT_EQ(m[3], c.metres) << c.unit;
        EXPECT_EQ(m[7], -c.metres) << c.unit;
        EXPECT_EQ(m[11], c.metres) << c.unit;
    }
}

TEST(ReadXml, MatrixSampleKinds) {
    Element e(
        "<s><data:sync value=\"3\"/><data_sync value=\"9\"/><data:angle value=\"180\"/>"
        "<data:x value=\"150\"/><data:y value=\"-20\"/></s>");
    double m[16];
    SensorDataMatrix angle;
    ASSERT_TRUE(angle.readXml(e.get(), 4, 1));
    EXPECT_EQ(angle.time, 3.0);
    angle.transform.GetTRMatrix4x4(m);
    EXPECT_NEAR(m[0], -1.0, 1e-15);
    // The element also has x and y, but an angle sample leaves the translation at zero.
    EXPECT_EQ(m[3], 0.0);

    SensorDataMatrix pos;
    ASSERT_TRUE(pos.readXml(e.get(), 3, 2));
    pos.transform.GetTRMatrix4x4(m);
    EXPECT_DOUBLE_EQ(m[3], 1.5);
    EXPECT_DOUBLE_EQ(m[7], -0.2);
    // The element has no z, which reads as 0.
    EXPECT_EQ(m[11], 0.0);
    EXPECT_EQ(m[0], 1.0);

    SensorDataMatrix timeOnly;
    ASSERT_TRUE(timeOnly.readXml(e.get(), 4, 0));
    timeOnly.transform.GetTRMatrix4x4(m);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(timeOnly.time, 3.0);

    // Only the colon spelling counts for the combined sample.
    Element underscore("<s><data_sync value=\"9\"/></s>");
    SensorDataMatrix none;
    EXPECT_FALSE(none.readXml(underscore.get(), 0, 0));
}

// A second read over a sample keeps every value the element does not give
// (a field missing, or its value no number) and takes the underscore
// spelling over the colon one.
TEST(ReadXml, ValuesTheElementDoesNotGiveStayAsTheyWere) {
    Element first(
        "<s><data_sync value=\"1\"/><data_angle value=\"30\"/><data_x value=\"1\"/>"
        "<data_y value=\"2\"/><data_z value=\"3\"/><data_flag value=\"1\"/></s>");
    Element second(
        "<s><data:sync value=\"no\"/><data_y value=\"5\"/><data:y value=\"7\"/>"
        "<data_angle/><data:flag value=\"x\"/></s>");
    SensorAngleAbs angle;
    SensorPosXYZ pos;
    SensorFlag flag;
    ASSERT_TRUE(angle.readXml(first.get(), 4, 0));
    ASSERT_TRUE(pos.readXml(first.get(), 1, 0));
    ASSERT_TRUE(flag.readXml(first.get(), 0, 0));
    ASSERT_TRUE(angle.readXml(second.get(), 4, 0));
    ASSERT_TRUE(pos.readXml(second.get(), 1, 0));
    ASSERT_TRUE(flag.readXml(second.get(), 0, 0));
    // The second element has a sync whose value is "no", so the read succeeds and the time of the
    // first read stays.
    EXPECT_EQ(angle.time, 1.0);
    EXPECT_EQ(angle.angle, 30.0);
    EXPECT_EQ(pos.time, 1.0);
    EXPECT_EQ(pos.x, 1.0);
    EXPECT_EQ(pos.y, 5.0);
    EXPECT_EQ(pos.z, 3.0);
    EXPECT_EQ(flag.time, 1.0);
    EXPECT_EQ(flag.flag, 1);
}

}  // namespace
