#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "InstalledWorld.h"
#include "PluginScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNModelProfiler.h"

namespace {

using plugintest::makeScan;

// Every point of the fixture scan has range 2 m; point 0 of a line lies at
// angle 0, so the model gives (0, 2, 0). Line 2 with 1.5 m per line has the
// way 3 m.
constexpr std::int32_t kLine = 2;
constexpr double kWayStep = 1.5;

// Registration: x' = -y + 1, y' = x, z' = z + 3 (a quarter turn about z and a
// shift). Way matrix: x' = -y, y' = x + 10, z' = z + 5. Both turn, so any
// change in the order of the steps changes the result.
constexpr double kRegistration[16] = {0, -1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1};
constexpr double kWayMatrix[16] = {0, -1, 0, 0, 1, 0, 0, 10, 0, 0, 1, 5, 0, 0, 0, 1};

struct OrderCase {
    const char* name;
    bool wayMode;
    bool encoder;  // count 500 / 200 * 1.0 = 2.5 m
    double x, y, z;
};

// gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CoordinateHook : public plugintest::InstalledWorld,
                       public ::testing::WithParamInterface<OrderCase> {};

// Worked by hand, step by step:
//   model (0, 2, 0); encoder: (2.5, 2, 0)
//   registration: (-1, 0, 3);          encoder: (-1, 2.5, 3)
//   way +3:       (2, 0, 3);           encoder: (2, 2.5, 3)
//   way matrix:   (0, 12, 8);          encoder: (-2.5, 12, 8)
TEST_P(CoordinateHook, AppliesModelEncoderRegistrationAndWayInThatOrder) {
    const OrderCase& c = GetParam();
    qnworld::standin::ScanData scan = makeScan(72, 3, 2, kWayStep);
    std::copy(std::begin(kRegistration), std::end(kRegistration), scan.registration);
    scan.wayMode = c.wayMode;
    if (c.encoder) {
        scan.header.SetLong(23100, 200);
        scan.header.SetDouble(23101, 1.0);
        qnworld::standin::putI32(scan.recordOf(kLine), 72, 48, 500);
    }
    ASSERT_TRUE(install(std::move(scan)));
    world->wayMatrix.SetTRMatrix4x4(kWayMatrix);
    ASSERT_EQ(reader->IsWayModeEnabled(), c.wayMode);
    ASSERT_EQ(reader->SkipTo(kLine, false), kLine);

    double x = 0.0, y = 0.0, z = 0.0;
    ASSERT_TRUE(reader->GetXYZ(0, x, y, z));
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
    EXPECT_NEAR(z, c.z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Steps, CoordinateHook,
                         ::testing::Values(OrderCase{"registration", false, false, -1, 0, 3},
                                           OrderCase{"encoder", false, true, -1, 2.5, 3},
                                           OrderCase{"way", true, false, 0, 12, 8},
                                           OrderCase{"wayAndEncoder", true, true, -2.5, 12, 8}),
                         [](const auto& instance) { return std::string(instance.param.name); });

class CoordinateHookEncoder : public plugintest::InstalledWorld {};

// The encoder example: items 23100 = 200 and 23101 = 0.5 with counts 1000 and
// -40 put 2.5 m and -0.1 m in place of x, before a registration that shifts x
// by 10 m.
TEST_F(CoordinateHookEncoder, DistanceReplacesXBeforeTheRegistration) {
    qnworld::standin::ScanData scan = makeScan(72, 2);
    scan.header.SetLong(23100, 200);
    scan.header.SetDouble(23101, 0.5);
    qnworld::standin::putI32(scan.recordOf(0), 72, 48, 1000);
    qnworld::standin::putI32(scan.recordOf(1), 72, 48, -40);
    scan.registration[3] = 10.0;
    ASSERT_TRUE(install(std::move(scan)));

    const double expectedX[] = {12.5, 9.9};
    for (std::int32_t line = 0; line < 2; ++line) {
        ASSERT_EQ(reader->SkipTo(line, false), line);
        double x = 0.0, y = 0.0, z = 0.0;
        ASSERT_TRUE(reader->GetXYZ(0, x, y, z));
        EXPECT_DOUBLE_EQ(x, expectedX[line]);
        EXPECT_DOUBLE_EQ(y, 2.0);
        EXPECT_DOUBLE_EQ(z, 0.0);
    }
}

TEST_F(CoordinateHookEncoder, FactorZeroLeavesXToTheModel) {
    qnworld::standin::ScanData scan = makeScan(72, 1);
    scan.header.SetLong(23100, 200);
    scan.header.SetDouble(23101, 0.0);
    qnworld::standin::putI32(scan.recordOf(0), 72, 48, 1000);
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_EQ(reader->SkipTo(0, false), 0);
    double x = 9.0, y = 9.0, z = 9.0;
    ASSERT_TRUE(reader->GetXYZ(0, x, y, z));
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 2.0);
}

// The hook asks the reader's model for the point through its virtual call,
// so every model class gives its own point: the host's profiler models,
// and classes derived from them, one that overrides the point included.
class OffsetProfiler : public QNModel7311ProfilerEnc {
public:
    using QNModel7311ProfilerEnc::QNModel7311ProfilerEnc;
    void pointXYZ(const QNLineAccess* access, double& x, double& y, double& z) const override {
        QNModel7311ProfilerEnc::pointXYZ(access, x, y, z);
        x += 100.0;
    }
};

class DerivedProfiler : public QNModelProfiler {
public:
    using QNModelProfiler::QNModelProfiler;
};

class CoordinateHookModel : public plugintest::InstalledWorld {};

TEST_F(CoordinateHookModel, EveryModelClassGivesItsOwnPoint) {
    struct Case {
        const char* name;
        std::function<QNModel*()> make;
        double x;
    };
    // Angle step a quarter turn: point 1 of a line lies at (0, 0, 2).
    const Case cases[] = {
        {"profiler", [] { return new QNModelProfiler(0.0, M_PI / 2, 0.0, 2); }, 0.0},
        {"profiler with encoders", [] { return new QNModel7311ProfilerEnc(0.0, M_PI / 2, 0.0, 2); },
         0.0},
        {"profiler without direction table", [] { return new QNModelProfiler(0.0, M_PI / 2, 0.0); },
         0.0},
        {"derived, point not overridden", [] { return new DerivedProfiler(0.0, M_PI / 2, 0.0, 2); },
         0.0},
        {"derived, point overridden", [] { return new OffsetProfiler(0.0, M_PI / 2, 0.0, 2); },
         100.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(install(makeScan(72, 1, 2)));
        delete reader->model;
        reader->model = c.make();
        ASSERT_EQ(reader->SkipTo(0, false), 0);
        double x = 9.0, y = 9.0, z = 9.0;
        ASSERT_TRUE(reader->GetXYZ(1, x, y, z));
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_NEAR(y, 0.0, 1e-15) << c.name;
        EXPECT_EQ(z, 2.0) << c.name;
    }
}

class ColourHook : public plugintest::InstalledWorld {};

TEST_F(ColourHook, LeavesTheColourAloneWithoutTracks) {
    qnworld::standin::ScanData scan = makeScan(72, 1, 1);
    scan.colour.assign(1, QNrgb{10, 20, 30});
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_EQ(reader->SkipTo(0, false), 0);

    QNrgb rgb;
    ASSERT_TRUE(reader->GetRGB(0, rgb));
    EXPECT_EQ(rgb.red, 10);
    EXPECT_EQ(rgb.green, 20);
    EXPECT_EQ(rgb.blue, 30);

    QNrgb direct{1, 2, 3};
    EXPECT_TRUE(reader->colourHook.function(reader.get(), reader->colourHook.context, &direct));
    EXPECT_EQ(direct.red, 1);
    EXPECT_EQ(direct.green, 2);
    EXPECT_EQ(direct.blue, 3);
}

}  // namespace
