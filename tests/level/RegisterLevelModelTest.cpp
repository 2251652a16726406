// Levelling accuracy against the simulated instrument of InstrumentModel.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "InstrumentModel.h"
#include "qnworld/level/registerLevel.h"

namespace {

using levelmodel::Instrument;
using levelmodel::Vec3;

constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

double limitFor(int item1) { return item1 <= 200 ? 2.4 * kDeg : 0.9 * kDeg; }

// A random tilt whose set-0 roll and pitch readings pass the tilt check.
Instrument randomInstrument(std::mt19937& rng, Instrument base) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double limit = limitFor(base.item1);
    for (;;) {
        base.tilt = unit(rng) * limit * std::sqrt(2.0);
        base.tiltAzimuth = unit(rng) * 2.0 * kPi;
        const Vec3 r0 = levelmodel::reading(base, 0.0);
        if (std::fabs(r0[0]) <= limit && std::fabs(r0[1]) <= limit) return base;
    }
}

// Angle between the levelled true vertical and +z.
double levellingError(const qnworld::registerLevel& level, const Instrument& inst) {
    const Vec3 v = levelmodel::trueVertical(inst);
    double ox, oy, oz, x, y, z;
    level.horizPnt(0, 0, 0, ox, oy, oz);
    level.horizPnt(v[0], v[1], v[2], x, y, z);
    return levelmodel::angleToZ({x - ox, y - oy, z - oz});
}

struct Config {
    const char* name;
    double axisAngleDeg;
    double yawOffsetDeg;
    double zeroOffset;
    int item1;
};

// Worst levelling error over random tilts up to the limit.
double worstError(const Config& c, int mode, unsigned seed, int samples = 400) {
    std::mt19937 rng(seed);
    Instrument base;
    base.axisAngleDeg = c.axisAngleDeg;
    base.yawOffsetDeg = c.yawOffsetDeg;
    base.zeroOffset = c.zeroOffset;
    base.item1 = c.item1;
    double worst = 0.0;
    for (int i = 0; i < samples; ++i) {
        const Instrument inst = randomInstrument(rng, base);
        const QNSHeader h = levelmodel::header(inst);
        qnworld::registerLevel level;
        const auto rc = level.init(&h, false, 0.0, mode);
        EXPECT_TRUE(rc == qnworld::registerLevel::eLevelOk ||
                    rc == qnworld::registerLevel::eLevelWarning)
            << c.name << " mode " << mode << " tilt " << inst.tilt << " rc " << rc;
        const double e = levellingError(level, inst);
        EXPECT_FALSE(std::isnan(e));
        worst = std::max(worst, e);
    }
    return worst;
}

TEST(LevelModel, NoiselessLevelsExactlyInEveryMode) {
    const Config configs[] = {
        {"square axes", 90.0, 0.0, 0.0, 201},    {"square axes, 2.4 deg", 90.0, 0.0, 0.0, 200},
        {"axes at 80", 80.0, 0.0, 0.0, 201},     {"axes at 89.5", 89.5, 0.0, 0.0, 200},
        {"yaw offset 30", 90.0, 30.0, 0.0, 201},
    };
    unsigned seed = 1;
    for (const auto& c : configs) {
        for (int mode : {0, 1, 2}) {
            const double worst = worstError(c, mode, seed++);
            EXPECT_LT(worst, 1e-9) << c.name << " mode " << mode;
            std::printf("%-22s mode %d worst %.3g rad\n", c.name, mode, worst);
        }
    }
}

TEST(LevelModel, ZeroOffsetCancelsInAngleAndEigenMeansOnly) {
    const double offset = 0.1 * kDeg;
    const Config c{"offset 0.1 deg", 90.0, 0.0, offset, 200};
    struct Expect {
        int mode;
        double bound;
    };
    // Axis mean averages unnormalised axes: near level the shortened mean
    // axis reads as a tilt of about the offset on both axes combined.
    const Expect expects[] = {{1, 1e-12}, {7, 1e-12}, {2, 1e-6}, {0, 1.5 * offset}};
    unsigned seed = 100;
    for (const auto& e : expects) {
        const double worst = worstError(c, e.mode, seed++);
        EXPECT_LT(worst, e.bound) << "mode " << e.mode;
        std::printf("%-22s mode %d worst %.3g rad\n", c.name, e.mode, worst);
    }
}

TEST(LevelModel, EigenAxisMeanIsScannerZInLevelFrame) {
    std::mt19937 rng(42);
    Instrument base;
    base.item1 = 200;
    for (int i = 0; i < 200; ++i) {
        const Instrument inst = randomInstrument(rng, base);
        const QNSHeader h = levelmodel::header(inst);
        qnworld::registerLevel level;
        level.init(&h, false, 0.0, 2);
        // Both averaged eigen axes on the +z side: the mean axis is the scanner's z axis in the
        // level frame: T * ez.
        double t[3][3];
        levelmodel::tiltRotation(inst, t);
        EXPECT_NEAR(level.meanAxis.x, t[0][2], 1e-12);
        EXPECT_NEAR(level.meanAxis.y, t[1][2], 1e-12);
        EXPECT_NEAR(level.meanAxis.z, t[2][2], 1e-12);
    }
}

}  // namespace
