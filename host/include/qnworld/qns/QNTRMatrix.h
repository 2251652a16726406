#pragma once

// Rigid transformation, held both as parameters (translation x, y, z and
// the angle triple roll, pitch, yaw in radians) and as a 4x4 matrix.
//
// Matrix form: 16 doubles, row-major; translation in elements 3, 7, 11;
// last row 0, 0, 0, 1. A point is transformed as p' = M * p.
//
// Conventions this host fixes:
// - A default-constructed transform is the identity.
// - The angle triple is turned into the rotation block by
//   QNMath_apply_RPY_transform: R = Rz(yaw) * Ry(pitch) * Rx(roll).
// - SetRotate(ax, ay, az, a) sets the rotation block to the transpose of the
//   right-handed rotation by `a` about the axis (ax, ay, az); for the z axis
//   the rows are (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1). It keeps
//   the translation.
// - Multiply4x4(other) makes this = this * other (other is applied first).
// - SetTRMatrix4x4 and SetRotate keep the parameter members consistent with
//   the matrix; CalcTR rebuilds the matrix from the parameter members.
class QNTRMatrix {
public:
    QNTRMatrix();
    QNTRMatrix(const QNTRMatrix&) = default;
    QNTRMatrix& operator=(const QNTRMatrix&) = default;
    virtual ~QNTRMatrix();

    // Transforms the point in place.
    void World(double& px, double& py, double& pz) const;
    // Rotation by `angle` (radians) about the axis; a zero axis gives the
    // identity rotation. Translation unchanged.
    void SetRotate(double ax, double ay, double az, double angle);
    // Takes the 16 values as the new transform; the rotation block is used as
    // given (not re-orthogonalised); the parameter members are derived.
    void SetTRMatrix4x4(const double* values16);
    // Writes the current 16 values.
    void GetTRMatrix4x4(double* values16) const;
    // this = this * other.
    void Multiply4x4(const QNTRMatrix& other);
    // Rebuilds the matrix from x, y, z and roll, pitch, yaw.
    void CalcTR();

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;

private:
    double m_[16];
};

// Defined here because every point of a scan goes through it, mostly from
// outside this library.
inline void QNTRMatrix::World(double& px, double& py, double& pz) const {
    const double x0 = px, y0 = py, z0 = pz;
    px = m_[0] * x0 + m_[1] * y0 + m_[2] * z0 + m_[3];
    py = m_[4] * x0 + m_[5] * y0 + m_[6] * z0 + m_[7];
    pz = m_[8] * x0 + m_[9] * y0 + m_[10] * z0 + m_[11];
}
