/*
 * Tests a rigid transform that is held in two forms: a 4×4 matrix and the members x, y, z, roll,
 * pitch and yaw. The tests set the members and call CalcTR to build the matrix; SetRotate,
 * SetTRMatrix4x4 and Multiply4x4 go the other way and must bring the members into line with the
 * new matrix. Results are read through get or by sending a point through World, and
 * expectParametersConsistent checks that both forms agree.
 */
#include "qnworld/qns/QNTRMatrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "qnworld/qnmath/qnmath.h"

namespace {

using M16 = std::array<double, 16>;

// The 16 values come row by row, with the translation at indices 3, 7 and 11. The array starts
// uninitialised and relies on GetTRMatrix4x4 to fill it.
M16 get(const QNTRMatrix& t) {
    M16 m;
    t.GetTRMatrix4x4(m.data());
    return m;
}

void expectNear16(const M16& a, const M16& b, double tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// Rebuilding from the parameter members must give the same matrix.
void expectParametersConsistent(const QNTRMatrix& t) {
    // Matrices are compared, not angles, because different angle triples can describe the same
    // rotation.
    QNTRMatrix rebuilt;
    rebuilt.x = t.x;
    rebuilt.y = t.y;
    rebuilt.z = t.z;
    rebuilt.roll = t.roll;
    rebuilt.pitch = t.pitch;
    rebuilt.yaw = t.yaw;
    rebuilt.CalcTR();
    expectNear16(get(rebuilt), get(t), 1e-14);
}

const M16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(QNTRMatrix, DefaultIsIdentity) {
    const QNTRMatrix t;
    EXPECT_EQ(get(t), kIdentity);
    double x = 1.5, y = -2, z = 3;
    t.World(x, y, z);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(z, 3);
}

TEST(QNTRMatrix, CalcTRPlacesRotationAndTranslation) {
    QNTRMatrix t;
    t.x = 1;
    t.y = 2;
    t.z = 3;
    t.roll = 0.1;
    t.pitch = -0.2;
    t.yaw = 0.3;
    t.CalcTR();
    const M16 m = get(t);
    double r[3][3];
    QNMath_apply_RPY_transform(0.1, -0.2, 0.3, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m[4 * i + j], r[i][j]);
    EXPECT_EQ(m[3], 1);
    EXPECT_EQ(m[7], 2);
    EXPECT_EQ(m[11], 3);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((M16{m[12], m[13], m[14], m[15]}), (M16{0, 0, 0, 1}));
    // World is p' = M p with M as stored.
    double x = 0.5, y = -1, z = 2;
    t.World(x, y, z);
    EXPECT_NEAR(x, m[0] * 0.5 - m[1] + 2 * m[2] + 1, 1e-15);
    EXPECT_NEAR(y, m[4] * 0.5 - m[5] + 2 * m[6] + 2, 1e-15);
    EXPECT_NEAR(z, m[8] * 0.5 - m[9] + 2 * m[10] + 3, 1e-15);
}

TEST(QNTRMatrix, SetRotateAboutZKeepsTranslation) {
    QNTRMatrix t;
    t.x = 4;
    t.y = 5;
    t.z = 6;
    t.CalcTR();
    const double a = 0.7, c = std::cos(a), s = std::sin(a);
    t.SetRotate(0, 0, 1, a);
    // The sine is positive at [0][1] and negative at [1][0], the transpose of the right-handed
    // matrix. A positive angle thus turns points clockwise seen from +z, which is why yaw comes
    // out as -a.
    expectNear16(get(t), {c, s, 0, 4, -s, c, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1}, 1e-15);
    EXPECT_NEAR(t.yaw, -a, 1e-15);
    expectParametersConsistent(t);
}

TEST(QNTRMatrix, SetRotateOtherAxesIsTransposedAxisAngle) {
    const double axis[3] = {1, -2, 0.5};
    double r[3][3];
    getRotAxisAngle(1.1, axis, r);
    QNTRMatrix t;
    t.SetRotate(axis[0], axis[1], axis[2], 1.1);
    const M16 m = get(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[4 * i + j], r[j][i], 1e-15);
    expectParametersConsistent(t);
    // t still holds the turn of 1.1 from above, so the identity shows that a zero axis resets the
    // rotation and does not leave the old one standing.
    t.SetRotate(0, 0, 0, 1.1);
    expectNear16(get(t), kIdentity, 0.0);
}

TEST(QNTRMatrix, SetTRMatrixTakesValuesAndDerivesParameters) {
    double r[3][3];
    QNMath_apply_RPY_transform(-0.4, 0.25, 2.5, r);
    const M16 in = {r[0][0], r[0][1], r[0][2], 7, r[1][0], r[1][1], r[1][2], -8,
                    r[2][0], r[2][1], r[2][2], 9, 0,       0,       0,       1};
    QNTRMatrix t;
    t.SetTRMatrix4x4(in.data());
    // The matrix must be kept exactly as given and not be rebuilt from the derived angles, which
    // carry rounding and so get a tolerance below.
    EXPECT_EQ(get(t), in);
    EXPECT_EQ(t.x, 7);
    EXPECT_EQ(t.y, -8);
    EXPECT_EQ(t.z, 9);
    EXPECT_NEAR(t.roll, -0.4, 1e-14);
    EXPECT_NEAR(t.pitch, 0.25, 1e-14);
    EXPECT_NEAR(t.yaw, 2.5, 1e-14);
    // Copies carry matrix and parameters.
    QNTRMatrix copy(t), assigned;
    assigned = t;
    EXPECT_EQ(get(copy), in);
    EXPECT_EQ(get(assigned), in);
    EXPECT_EQ(assigned.yaw, t.yaw);
}

TEST(QNTRMatrix, MultiplyAppliesOtherFirst) {
    QNTRMatrix shift;
    shift.x = 1;
    shift.CalcTR();
    QNTRMatrix turn;
    turn.SetRotate(0, 0, 1, std::acos(-1.0) / 2);  // (x, y) -> (y, -x)
    QNTRMatrix t = turn;
    // The origin is shifted to (1, 0) and then turned to (0, -1). In the reverse product below it
    // stays at the origin under the turn and is then shifted to (1, 0).
    t.Multiply4x4(shift);  // turn × shift: shift first
    double x = 0, y = 0, z = 0;
    t.World(x, y, z);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, -1, 1e-15);
    EXPECT_NEAR(t.y, -1, 1e-15);
    expectParametersConsistent(t);

    QNTRMatrix u = shift;
    u.Multiply4x4(turn);
    x = y = z = 0;
    u.World(x, y, z);
    EXPECT_NEAR(x, 1, 1e-15);
    EXPECT_NEAR(y, 0, 1e-15);

    QNTRMatrix self = turn;
    // Operand and target are the same object, so the product must not read elements it has already
    // replaced. Two quarter turns make a half turn: (1, 0) goes to (-1, 0).
    self.Multiply4x4(self);
    x = 1, y = 0, z = 0;
    self.World(x, y, z);
    EXPECT_NEAR(x, -1, 1e-15);
    EXPECT_NEAR(y, 0, 1e-15);
}

}  // namespace
