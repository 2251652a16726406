// The attitude convention through the reader's own fold (signs and order of
// heading, pitch and roll; the mounting by the same formula), and the
// interpolation's closed form against Eigen's slerp.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "qnworld/plugin/Motion.h"
#include "sensorfile/ParseSensorFile.h"
#include "sensorfile/SensorFileWriter.h"
#include "sensors/BindSensorFile.h"
#include "sensors/PoseInterpolator.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"

namespace {

using qnworld::sensorfile::SensorFileContent;

constexpr double kDeg = M_PI / 180.0;

// Ignores what the fold reports and asks for no samples, as these tests look only at the returned
// track.
class Silent final : public qnworld::sensorfile::BindObserver {
public:
    void logLine(const std::string&) override {}
    void sensorRead(SensorExternBase&) override {}
    bool wantsSamples() const override { return false; }
};

// The combined sample of a file of one sample with these angles (radians;
// a NaN leaves the sensor out).
std::unique_ptr<SensorExternBase> foldOne(double heading, double pitch, double roll) {
    SensorFileContent c;
    c.pps = false;
    c.angleDecimals = SensorFileContent::kShortest;
    c.times = {5.0};
    // The angle list always gets its one entry: a NaN heading is written as 0.0, while a NaN pitch
    // or roll leaves its list empty.
    c.angles = {std::isnan(heading) ? 0.0 : heading};
    // A zero position keeps translation out of the result, so the tests can compare pure
    // rotations.
    c.positions = {{0.0, 0.0, 0.0}};
    if (!std::isnan(pitch)) c.pitches = {pitch};
    if (!std::isnan(roll)) c.rolls = {roll};
    // The angles go through written text, the parser and the fold, so the signs and order under
    // test are those that a real file would get.
    const std::string text = qnworld::sensorfile::sensorFileText(c);
    qnworld::sensorfile::Content content;
    EXPECT_EQ(qnworld::sensorfile::parse(text.data(), text.size(), content, nullptr, nullptr),
              qnworld::sensorfile::Refusal::eNone);
    Silent silent;
    return qnworld::sensorfile::fold(content, nullptr, silent).track;
}

Eigen::Vector3d moved(SensorExternBase& track, const Eigen::Vector3d& p) {
    // applyToPoint changes its arguments in place, so it works on copies and the caller's point
    // stays as it was.
    double x = p.x(), y = p.y(), z = p.z();
    track.samples[0]->applyToPoint(x, y, z);
    return {x, y, z};
}

TEST(Attitude, SignsOfEachAngleAsDocumented) {
    const double none = std::nan("");
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX(), y = Eigen::Vector3d::UnitY();
    const struct {
        const char* name;
        double heading, pitch, roll;
        Eigen::Vector3d axis, becomes;
    } cases[] = {
        {"heading +90 turns +x to -y", 90 * kDeg, none, none, x, -y},
        {"pitch +90 tips +x up", 0.0, 90 * kDeg, none, x, Eigen::Vector3d::UnitZ()},
        {"roll +90 tips +y up", 0.0, none, 90 * kDeg, y, Eigen::Vector3d::UnitZ()},
        {"roll +90 leaves +x", 0.0, none, 90 * kDeg, x, x},
    };
    for (const auto& c : cases) {
        auto track = foldOne(c.heading, c.pitch, c.roll);
        ASSERT_EQ(track->sampleCount, 1) << c.name;
        // An exact match is not possible: 90 * kDeg is only the double nearest to a right angle,
        // and its cosine is about 6e-17 instead of 0.
        EXPECT_LT((moved(*track, c.axis) - c.becomes).norm(), 1e-15) << c.name;
    }
}

// Roll first, heading last, compared with Eigen's rotations; and a file of
// heading alone keeps the heading's own matrix, bit for bit.
TEST(Attitude, HeadingPitchRollComposeInTheDocumentedOrder) {
    const double h = 0.7, p = -0.2, r = 0.35;
    auto full = foldOne(h, p, r);
    // The rightmost factor acts first, hence roll, pitch, heading. Eigen's angles are
    // right-handed: +90 about z takes +x to +y and +90 about y takes +x to -z. The convention
    // wants -y and up, so heading and pitch are negated, while roll already takes +y up.
    const Eigen::Matrix3d expected = (Eigen::AngleAxisd(-h, Eigen::Vector3d::UnitZ()) *
                                      Eigen::AngleAxisd(-p, Eigen::Vector3d::UnitY()) *
                                      Eigen::AngleAxisd(r, Eigen::Vector3d::UnitX()))
                                         .toRotationMatrix();
    const Eigen::Vector3d point(1.5, -2.0, 0.75);
    EXPECT_LT((moved(*full, point) - expected * point).norm(), 1e-14);

    auto headingOnly = foldOne(h, std::nan(""), std::nan(""));
    QNTRMatrix today;
    today.SetRotate(0, 0, 1, h);
    double a[16], b[16];
    // The cast is unchecked and relies on the fold storing this sample as a SensorDataMatrix.
    static_cast<SensorDataMatrix*>(headingOnly->samples[0])->transform.GetTRMatrix4x4(a);
    today.GetTRMatrix4x4(b);
    // Even a 0.0 that turned into -0.0 fails here, so an absent pitch and roll must leave the
    // heading's matrix untouched.
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

    double mounting[16];
    // The position comes first, then roll, pitch and heading, the reverse of the order foldOne
    // takes.
    qnworld::mountingMatrix({1.0, 2.0, 3.0, r, p, h}, mounting);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The matrix is stored row by row, four values to a row, which puts the translation at
            // 3, 7 and 11.
            EXPECT_NEAR(mounting[row * 4 + column], expected(row, column), 1e-15);
        }
    }
    EXPECT_EQ(mounting[3], 1.0);
    EXPECT_EQ(mounting[7], 2.0);
    EXPECT_EQ(mounting[11], 3.0);
}

// Two samples a (random) angle apart, interpolated at random fractions: the
// rotation the interpolator applies is Eigen's slerp to 1e-12 rad and
// orthonormal, for the angles between neighbouring samples and well beyond.
TEST(Attitude, InterpolatedRotationIsEigensSlerp) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), fraction(0.0, 1.0);
    // From nearly equal rotations up to just below pi. At pi both ways round are equally long, so
    // the shortest path would no longer be unique.
    const double separations[] = {1e-9, 1e-5, 1e-3, 0.05, 0.4, 1.0, 2.5, 3.1};
    double worst = 0.0;
    for (double separation : separations) {
        for (int round = 0; round < 200; ++round) {
            // UnitRandom does not draw from the engine seeded above, so that seed fixes the axes
            // and fractions but not qa.
            const Eigen::Quaterniond qa = Eigen::Quaterniond::UnitRandom();
            const Eigen::Vector3d axis =
                Eigen::Vector3d(unit(random), unit(random), unit(random)).normalized();
            // Multiplying on the right turns qa by exactly the separation about axis, so the angle
            // between the two samples is known.
            const Eigen::Quaterniond qb =
                qa * Eigen::Quaterniond(Eigen::AngleAxisd(separation, axis));
            auto samples = std::make_unique<SensorDataMatrix[]>(2);
            const Eigen::Quaterniond* qs[2] = {&qa, &qb};
            const SensorDataBase* pointers[2];
            for (int i = 0; i < 2; ++i) {
                const Eigen::Matrix3d m = qs[i]->toRotationMatrix();
                const double values[16] = {m(0, 0), m(0, 1), m(0, 2), 0,       m(1, 0), m(1, 1),
                                           m(1, 2), 0,       m(2, 0), m(2, 1), m(2, 2), 0,
                                           0,       0,       0,       1};
                samples[i].transform.SetTRMatrix4x4(values);
                // The samples lie at times 0 and 1, so the time passed to the interpolator is also
                // the slerp fraction.
                samples[i].time = i;
                pointers[i] = &samples[i];
            }
            auto store = qnworld::PoseStore::build(pointers, 2);
            ASSERT_NE(store, nullptr);
            qnworld::PoseInterpolator interpolator;
            interpolator.start(store, 2.0);
            const double u = fraction(random);
            Eigen::Matrix3d applied;
            // Applying a rotation to the unit vectors gives the columns of its matrix, which
            // recovers the whole rotation from calls on points.
            for (int column = 0; column < 3; ++column) {
                double v[3] = {0, 0, 0};
                v[column] = 1.0;
                // The index is that of the nearer sample: u = 0.3 passes 0 and u = 0.7 passes 1.
                ASSERT_TRUE(interpolator.apply(u, u < 0.5 ? 0 : 1, v[0], v[1], v[2]));
                applied.col(column) = Eigen::Vector3d(v[0], v[1], v[2]);
            }
            const Eigen::Matrix3d slerp = qa.slerp(u, qb).toRotationMatrix();
            // The transpose undoes the applied rotation, so the product is what remains between
            // the two results, and its angle is the error in radians.
            const double angle = Eigen::AngleAxisd(applied.transpose() * slerp).angle();
            worst = std::max(worst, angle);
            EXPECT_LT(angle, 1e-12) << "separation " << separation << " u " << u;
            // Checks the matrix itself, since stretching or skewing is not what the angle above
            // measures.
            EXPECT_LT((applied.transpose() * applied - Eigen::Matrix3d::Identity()).norm(), 1e-14);
        }
    }
    RecordProperty("worstAngle", std::to_string(worst));
}

}  // namespace
