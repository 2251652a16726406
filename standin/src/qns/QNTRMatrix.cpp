/*
 * Keeps a row-major 4 x 4 transform together with its offsets and its roll, pitch and yaw. Setting
 * or multiplying the matrix derives the offsets and angles from it. The other direction is not
 * automatic: after changing the fields, call CalcTR to rebuild the matrix.
 */
#include "qnworld/qns/QNTRMatrix.h"

#include "qnworld/qnmath/qnmath.h"

namespace {

void rotationBlock(const double* m, double r[3][3]) {
    // Row 1, column 2 of the block is m[6].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[4 * i + j];
}

}  // namespace

QNTRMatrix::QNTRMatrix() { CalcTR(); }

QNTRMatrix::~QNTRMatrix() = default;

void QNTRMatrix::SetRotate(double ax, double ay, double az, double angle) {
    const double axis[3] = {ax, ay, az};
    double r[3][3];
    getRotAxisAngle(angle, axis, r);
    // Stored transposed: a quarter turn about +z puts 1 in m_[1] and -1 in m_[4], and yaw becomes
    // -pi/2. The offsets stay untouched.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_[4 * i + j] = r[j][i];
    double block[3][3];
    rotationBlock(m_, block);
    QNMath_solve_RPY_transform(block, roll, pitch, yaw);
}

void QNTRMatrix::SetTRMatrix4x4(const double* values16) {
    for (int i = 0; i < 16; ++i) m_[i] = values16[i];
    x = m_[3];
    y = m_[7];
    z = m_[11];
    double block[3][3];
    rotationBlock(m_, block);
    QNMath_solve_RPY_transform(block, roll, pitch, yaw);
}

void QNTRMatrix::GetTRMatrix4x4(double* values16) const {
    for (int i = 0; i < 16; ++i) values16[i] = m_[i];
}

void QNTRMatrix::Multiply4x4(const QNTRMatrix& other) {
    // Collected apart because m_ is read until the last element, and `other` may be this same
    // object.
    double product[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += m_[4 * i + k] * other.m_[4 * k + j];
            product[4 * i + j] = sum;
        }
    }
    SetTRMatrix4x4(product);
}

void QNTRMatrix::CalcTR() {
    double r[3][3];
    QNMath_apply_RPY_transform(roll, pitch, yaw, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_[4 * i + j] = r[i][j];
    m_[3] = x;
    m_[7] = y;
    m_[11] = z;
    m_[12] = m_[13] = m_[14] = 0.0;
    m_[15] = 1.0;
}
