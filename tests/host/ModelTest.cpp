/*
 * Checks the profiler models directly, without a reader, by filling a QNLineAccess by hand and
 * comparing the results with values worked out in the test. Points come from the access's range
 * and pixel together with the model's angles, the way from its line number, and encoders and time
 * stamp from the bytes of its record. Much of the checking is about incomplete input, such as a
 * null access, a missing range or a record cut short, where the result has to be zero.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "qnworld/qns/QNLineAccess.h"
#include "qnworld/qns/QNModelProfiler.h"
#include "qnworld/qnstandin/ScanData.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The angle is startAngle + pixel * angleStep, with y = range * cos and z = range * sin. In the
// fifth case it is pi/6 + pi/6 = pi/3, so range 4 gives y = 2 and z = 2 * sqrt(3).
TEST(ProfilerModel, PointLiesInTheProfilePlane) {
    struct Case {
        double startAngle, angleStep;
        std::int32_t pixel;
        float range;
        double y, z;
    };
    const Case cases[] = {
        {0.0, kPi / 4, 0, 2.0f, 2.0, 0.0},
        {0.0, kPi / 4, 2, 2.0f, 0.0, 2.0},
        {-kPi / 2, kPi / 2, 2, 3.0f, 0.0, 3.0},
        {kPi, 0.0, 1, 1.5f, -1.5, 0.0},
        {kPi / 6, kPi / 6, 1, 4.0f, 2.0, 2.0 * std::sqrt(3.0)},
        {0.0, 0.1, 3, 0.0f, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        QNModelProfiler model(c.startAngle, c.angleStep, 0.0);
        // The other pixels get 99, so a range taken from the wrong pixel cannot pass.
        std::vector<float> ranges(4, 99.0f);
        ranges[c.pixel] = c.range;
        QNLineAccess access;
        access.range = ranges.data();
        access.pixels = 4;
        access.pixel = c.pixel;
        double x = 7, y = 7, z = 7;
        model.pointXYZ(&access, x, y, z);
        EXPECT_EQ(x, 0.0);
        EXPECT_NEAR(y, c.y, 1e-12);
        EXPECT_NEAR(z, c.z, 1e-12);
    }
}

// Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The directions taken once per model give, bit for bit, what the formula
// gives per point, for the pixels the model keeps and for those beyond.
TEST(ProfilerModel, DirectionsTakenOnceGiveTheFormulasBits) {
    const struct {
        double startAngle, angleStep;
    } angles[] = {
        {-2.356194490192345, 0.0043633231299858239}, {0.1, -0.7}, {1e6, 1e-7}, {0.0, 0.0}};
    constexpr std::int32_t kPixels = 1000;
    // Ten pixels more than the model is told of, so the last ones lie beyond its kept directions.
    std::vector<float> ranges(kPixels + 10);
    for (std::size_t j = 0; j < ranges.size(); ++j) ranges[j] = 0.5f + 0.37f * float(j);
    for (const auto& c : angles) {
        SCOPED_TRACE(c.startAngle);
        const QNModelProfiler model(c.startAngle, c.angleStep, 0.0, kPixels);
        QNLineAccess access;
        access.range = ranges.data();
        access.pixels = static_cast<std::int32_t>(ranges.size());
        for (access.pixel = 0; access.pixel < access.pixels; ++access.pixel) {
            double x = 7, y = 7, z = 7;
            model.pointXYZ(&access, x, y, z);
            const double r = ranges[std::size_t(access.pixel)];
            const double a = c.startAngle + access.pixel * c.angleStep;
            ASSERT_EQ(bitsOf(x), bitsOf(0.0)) << access.pixel;
            ASSERT_EQ(bitsOf(y), bitsOf(r * std::cos(a))) << access.pixel;
            ASSERT_EQ(bitsOf(z), bitsOf(r * std::sin(a))) << access.pixel;
        }
    }
}

// Pixel -1, pixel 2 of two and a null range each give the origin. The outputs start at 7, so
// leaving them unwritten would fail too.
TEST(ProfilerModel, PointWithoutRangeIsTheOrigin) {
    QNModelProfiler model(0.3, 0.1, 1.0, 2);
    const float ranges[2] = {5.0f, 6.0f};
    QNLineAccess access;
    access.pixels = 2;
    for (std::int32_t pixel : {-1, 2, 0}) {
        access.range = pixel == 0 ? nullptr : ranges;
        access.pixel = pixel;
        double x = 7, y = 7, z = 7;
        model.pointXYZ(&access, x, y, z);
        EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{0, 0, 0})) << pixel;
    }
    double x = 7, y = 7, z = 7;
    model.pointXYZ(nullptr, x, y, z);
    EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{0, 0, 0}));
}

// The way is line * step: 12 * 0.25 = 3.
TEST(ProfilerModel, WayGrowsWithTheLine) {
    QNModelProfiler model(0.0, 0.0, 0.25);
    QNLineAccess access;
    access.line = 12;
    EXPECT_DOUBLE_EQ(model.Way(&access), 3.0);
    access.line = 0;
    EXPECT_DOUBLE_EQ(model.Way(&access), 0.0);
    EXPECT_DOUBLE_EQ(model.Way(nullptr), 0.0);
    EXPECT_STREQ(model.modelName(), "Profiler");
}

// The stamp at offset 28 is written unsigned but read back signed, so 0xFFFFFFFE becomes -2. The
// encoders follow at offsets 32 and 36.
TEST(ProfilerEncModel, EncodersAndStampComeFromTheirRecordFields) {
    QNModel7311ProfilerEnc model(0.0, 0.0, 0.0);
    EXPECT_STREQ(model.modelName(), "Orvex 7311 Profilermode enc");
    std::uint8_t record[72] = {};
    qnworld::standin::putU32(record, 72, 28, 0xFFFFFFFEu);
    qnworld::standin::putI32(record, 72, 32, -123456);
    qnworld::standin::putI32(record, 72, 36, 2000000000);
    QNLineAccess access;
    access.lineRecord = record;
    access.recordSize = 72;
    EXPECT_EQ(model.GetEnc2(&access), -123456.0);
    EXPECT_EQ(model.GetEnc3(&access), 2000000000.0);
    EXPECT_EQ(access.lineValue(), -2);

    // A record that ends inside a field gives 0 for that field.
    struct Case {
        std::int32_t size;
        double enc2, enc3;
        std::int32_t stamp;
    };
    // A four-byte field counts only if it ends within recordSize. Size 36 loses the encoder at 36,
    // size 35 also the one at 32, and size 31 the stamp as well.
    for (const Case c : {Case{40, -123456, 2e9, -2}, Case{36, -123456, 0, -2}, Case{35, 0, 0, -2},
                         Case{31, 0, 0, 0}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.size);
        access.recordSize = c.size;
        EXPECT_EQ(model.GetEnc2(&access), c.enc2);
        EXPECT_EQ(model.GetEnc3(&access), c.enc3);
        EXPECT_EQ(access.lineValue(), c.stamp);
    }
    // A null record gives 0 even though recordSize still says 72, so the size alone must not be
    // relied on.
    access.lineRecord = nullptr;
    access.recordSize = 72;
    EXPECT_EQ(model.GetEnc2(&access), 0.0);
    EXPECT_EQ(access.lineValue(), 0);
    EXPECT_EQ(model.GetEnc3(nullptr), 0.0);
}

}  // namespace
