/*
 * Checks the rotation and vector functions against hand-worked vectors, against each other and by
 * round trips. A matrix is a double[3][3] indexed row first and acts on a column vector through
 * rotate, so the right factor of a product acts first. The axis-angle function is pinned with
 * plain vectors and then serves as the reference for the roll-pitch-yaw matrix and as the source
 * of matrices for the eigen axis tests. Random cases come from generators with fixed seeds, so a
 * failing case comes back when the test is run again with the same standard library.
 */
#include "qnworld/qnmath/qnmath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;

using Vec = std::array<double, 3>;

// Component i is row i of r dotted with v. The result is built in a separate array, so the input
// stays intact while the sums are formed.
Vec rotate(const double r[3][3], const Vec& v) {
    Vec out{};
    for (int i = 0; i < 3; ++i) out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return out;
}

void expectNear(const Vec& got, const Vec& want, double tol) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

void expectMatrixNear(const double a[3][3], const double b[3][3], double tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

TEST(AxisAngle, RotatesVectorsRightHanded) {
    struct Case {
        Vec axis;
        double angle;
        Vec in, out;
    };
    // A turn of 2π/3 about (1,1,1) moves x to y, y to z and z to x, hence (1,0,0) gives (0,1,0).
    // For the axis of length 1e-200 a plain sum of squares would be 1e-400, which a double rounds
    // to zero; the axis would then look like the zero axis and give the identity.
    const Case cases[] = {
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, -1}, kPi / 2, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 5}, kPi / 2, {1, 0, 0}, {0, 1, 0}},       // axis normalised inside
        {{0, 0, 1e-200}, kPi / 2, {1, 0, 0}, {0, 1, 0}},  // no underflow to zero
        {{1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, 1.0, {1, 2, 3}, {1, 2, 3}},  // zero axis: identity
        {{3, 4, 5}, 0.0, {1, 2, 3}, {1, 2, 3}},  // zero angle: identity
    };
    for (const auto& c : cases) {
        double r[3][3];
        getRotAxisAngle(c.angle, c.axis.data(), r);
        // The cosine of the double kPi / 2 is about 6e-17, not 0, so even the quarter turns need a
        // tolerance.
        expectNear(rotate(r, c.in), c.out, 1e-15);
    }
}

TEST(AxisAngle, ZeroAngleIsExactIdentity) {
    const double axis[3] = {0.3, -0.2, 0.9};
    double r[3][3];
    getRotAxisAngle(0.0, axis, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i][j], i == j ? 1.0 : 0.0);
}

TEST(Rpy, IsZYXProductOfRightHandedRotations) {
    const double roll = 0.3, pitch = -0.7, yaw = 2.1;
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    double rx[3][3], ry[3][3], rz[3][3], zy[3][3], want[3][3], got[3][3];
    getRotAxisAngle(roll, ex, rx);
    getRotAxisAngle(pitch, ey, ry);
    getRotAxisAngle(yaw, ez, rz);
    // The product is rz × ry × rx, so roll about x acts first, then pitch about y, then yaw about
    // z. The three angles differ, which makes a swapped order or a wrong sign visible.
    QNMath_multiply_Rot(rz, ry, zy);
    QNMath_multiply_Rot(zy, rx, want);
    QNMath_apply_RPY_transform(roll, pitch, yaw, got);
    expectMatrixNear(got, want, 1e-15);
}

TEST(Rpy, SolveInvertsApplyAcrossTheAngleRange) {
    std::mt19937 rng(20261222);
    // Roll and yaw stop just short of ±π because both ends describe the same turn, and the solver
    // could rightly return the other sign.
    std::uniform_real_distribution<double> full(-kPi + 1e-9, kPi - 1e-9);
    // Pitch stays within ±π/2, since beyond it a second angle triple gives the same matrix. The
    // margin of 1e-3 keeps cos(pitch) from vanishing: rounding of 1e-16 divided by 1e-3 is 1e-13,
    // still inside the 1e-12 allowed below.
    std::uniform_real_distribution<double> half(-kPi / 2 + 1e-3, kPi / 2 - 1e-3);
    for (int i = 0; i < 2000; ++i) {
        const double roll = full(rng), pitch = half(rng), yaw = full(rng);
        double r[3][3];
        QNMath_apply_RPY_transform(roll, pitch, yaw, r);
        double r2, p2, y2;
        QNMath_solve_RPY_transform(r, r2, p2, y2);
        ASSERT_NEAR(r2, roll, 1e-12) << roll << " " << pitch << " " << yaw;
        ASSERT_NEAR(p2, pitch, 1e-12);
        ASSERT_NEAR(y2, yaw, 1e-12);
    }
}

TEST(Rpy, HalfTurnsSolveToPlusPi) {
    // Negative zero sines, as a computed half turn may carry them.
    const double yawHalf[3][3] = {{-1, 0, 0}, {-0.0, -1, 0}, {0, 0, 1}};
    // The sine of yaw stands at [1][0] and that of roll at [2][1]. atan2(-0.0, -1) is -π, so its
    // plain result would have the wrong sign; the tests demand exactly +π.
    const double rollHalf[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, -0.0, -1}};
    double r, p, y;
    QNMath_solve_RPY_transform(yawHalf, r, p, y);
    EXPECT_EQ(y, kPi);
    QNMath_solve_RPY_transform(rollHalf, r, p, y);
    EXPECT_EQ(r, kPi);
}

// At a pitch of ±π/2 the matrix fixes only yaw - roll (here -1.5) or yaw + roll (here -0.7). The
// solver must put all of it into yaw and return roll as exactly 0, so the test compares rebuilt
// matrices instead of the original roll and yaw.
TEST(Rpy, GimbalLockGivesZeroRollAndSameRotation) {
    for (double pitch : {kPi / 2, -kPi / 2}) {
        double r[3][3];
        QNMath_apply_RPY_transform(0.4, pitch, -1.1, r);
        double r2, p2, y2;
        QNMath_solve_RPY_transform(r, r2, p2, y2);
        EXPECT_EQ(r2, 0.0);
        // The sine is flat here: a change of 1e-16 in it moves the angle by about 1.5e-8, hence
        // the wide tolerance. The matrix comparison below is the stricter check.
        EXPECT_NEAR(p2, pitch, 1e-7);
        double back[3][3];
        QNMath_apply_RPY_transform(r2, p2, y2, back);
        expectMatrixNear(back, r, 1e-12);
    }
}

TEST(RotationAlgebra, InverseAndProductOrder) {
    double a[3][3], b[3][3], ab[3][3], inv[3][3], id[3][3];
    QNMath_apply_RPY_transform(0.2, 0.5, -0.9, a);
    QNMath_apply_RPY_transform(-1.3, 0.1, 0.4, b);
    QNMath_multiply_Rot(a, b, ab);
    // first × second: second acts first on a vector.
    const Vec v{0.3, -1.2, 2.5};
    Vec bv = rotate(b, v);
    expectNear(rotate(ab, v), rotate(a, bv), 1e-14);

    QNMath_inverse_Rot(a, inv);
    QNMath_multiply_Rot(a, inv, id);
    const double eye[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    expectMatrixNear(id, eye, 1e-15);

    // Results may be written over an input.
    QNMath_multiply_Rot(a, b, a);
    // With tolerance 0 the aliased product must equal the earlier one exactly, which fails if an
    // element is written before the inputs have been read.
    expectMatrixNear(a, ab, 0.0);
    // b now holds its own inverse, so ab × b gives back the first rotation. As a was overwritten
    // by the product above, that rotation is built anew in inv from the same angles.
    QNMath_inverse_Rot(b, b);
    QNMath_multiply_Rot(ab, b, id);
    QNMath_apply_RPY_transform(0.2, 0.5, -0.9, inv);
    expectMatrixNear(id, inv, 1e-15);
}

TEST(VectorOps, ScaleKeepsDirectionAndLeavesZeroZero) {
    struct Case {
        Vec in;
        double length;
        Vec out;
    };
    // The square of 1e-300 underflows to 0 and that of 1e300 overflows to infinity, so a length
    // taken from plain squares would fail in both rows. A zero vector has no direction and must
    // come back as zero, not as 0/0.
    const Case cases[] = {
        {{3, 0, 4}, 1.0, {0.6, 0, 0.8}},
        {{0, -2, 0}, 5.0, {0, -5, 0}},
        {{1e-300, 0, 1e-300}, 1.0, {std::sqrt(0.5), 0, std::sqrt(0.5)}},
        {{1e300, 1e300, 0}, 1.0, {std::sqrt(0.5), std::sqrt(0.5), 0}},
        {{0, 0, 0}, 1.0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec v = c.in;
        qn_scale_vector(v[0], v[1], v[2], c.length);
        for (double e : v) EXPECT_FALSE(std::isnan(e));
        expectNear(v, c.out, 1e-15);
    }
}

TEST(VectorOps, CrossProductIsRightHandedAndAliasSafe) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    double z[3];
    qn_crossprod(x, y, z);
    expectNear({z[0], z[1], z[2]}, {0, 0, 1}, 0.0);
    double a[3] = {1, 2, 3};
    const double b[3] = {-2, 0.5, 4};
    // The output is also the first input. If a[0] were stored as 6.5 too early, the second
    // component would become 3 × -2 - 6.5 × 4 = -32 instead of -10. All terms are exact in binary,
    // so the comparison needs no tolerance.
    qn_crossprod(a, b, a);
    expectNear({a[0], a[1], a[2]}, {2 * 4 - 3 * 0.5, 3 * -2 - 1 * 4, 1 * 0.5 - 2 * -2}, 0.0);
}

// The rotation axis of getRotAxisAngle(angle, axis), on the +z side.
Vec eigenAxis(double angle, const Vec& axis, double (*vectorsOut)[4] = nullptr) {
    double r[3][3];
    getRotAxisAngle(angle, axis.data(), r);
    // The rotation fills the upper left 3×3 block of the 4×4 array the function takes; the fourth
    // row and column stay zero.
    double a[4][4] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = r[i][j];
    double vectors[4][4];
    // Prefilled with a value that is no valid result, so an element the function leaves unwritten
    // shows up in the tests.
    for (auto& row : vectors)
        for (double& e : row) e = 99.0;
    qn_calc_Eigenvals(a, vectors, 3, 1);
    if (vectorsOut)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) vectorsOut[i][j] = vectors[i][j];
    return {vectors[0][0], vectors[0][1], vectors[0][2]};
}

Vec unit(Vec v) {
    qn_scale_vector(v[0], v[1], v[2], 1.0);
    return v;
}

TEST(EigenAxis, UnitAxisOnPlusZSide) {
    struct Case {
        double angle;
        Vec axis, want;
    };
    // An axis and its negative are both eigenvectors, so the sign needs a rule: z is positive, and
    // the rows with ±x show that for z = 0 the result has positive x. The sign of the input axis
    // is therefore lost.
    const Case cases[] = {
        {0.5, {0, 0, 1}, {0, 0, 1}},
        {0.5, {0, 0, -1}, {0, 0, 1}},
        {kPi, {0.01, -0.02, 1}, unit({0.01, -0.02, 1})},
        {kPi - 1e-9, {0.03, 0.01, -1}, unit({-0.03, -0.01, 1})},
        {-kPi + 1e-7, {1, 2, 3}, unit({1, 2, 3})},
        {1e-6, {0.2, 0.1, 1}, unit({0.2, 0.1, 1})},
        {2.0, {1, 0, 0}, {1, 0, 0}},
        {2.0, {-1, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vec got = eigenAxis(c.angle, c.axis);
        // At an angle of 1e-6 the matrix differs from the identity by about 1e-6, so rounding of
        // 1e-16 already costs 1e-10 in the axis; hence the looser bound for that row.
        expectNear(got, c.want, c.angle == 1e-6 ? 1e-9 : 1e-13);
    }
}

// The identity leaves each vector in place and so has no axis of its own. The x axis is passed in
// to show that the +z result is a fixed answer and not the input handed back.
TEST(EigenAxis, IdentityGivesPlusZAndOtherRowsZero) {
    double vectors[4][4];
    const Vec got = eigenAxis(0.0, {1, 0, 0}, vectors);
    expectNear(got, {0, 0, 1}, 0.0);
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(vectors[i][j], 0.0);
}

TEST(EigenAxis, AccurateForRandomRotationsUpToHalfATurn) {
    std::mt19937 rng(7);
    std::normal_distribution<double> g;
    std::uniform_real_distribution<double> angles(0.0, kPi);
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i) {
        // Three independent normal values, scaled to length 1, give directions spread evenly over
        // the sphere.
        Vec axis = unit({g(rng), g(rng), g(rng)});
        if (axis[2] < 0) axis = {-axis[0], -axis[1], -axis[2]};
        // Each fourth case lies at or just below a half turn, from exactly kPi at i = 0 to about
        // 2e-9 below it at i = 1996. There the antisymmetric part of the matrix vanishes, and the
        // axis has to come from the symmetric part.
        const double angle = i % 4 == 0 ? kPi - 1e-12 * i : angles(rng);
        const Vec got = eigenAxis(angle, axis);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(got[k] - axis[k]));
    }
    EXPECT_LT(worst, 1e-12);
}

}  // namespace
