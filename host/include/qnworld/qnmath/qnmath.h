#pragma once

// Host math routines. 3x3 rotations are row-major double[3][3]; 4x4 arrays
// row-major double[4][4]. Every routine returns 0 on success; callers in the
// plug-in ignore the result.
//
// Conventions:
// - QNMath_apply_RPY_transform(roll, pitch, yaw) writes
//   R = Rz(yaw) * Ry(pitch) * Rx(roll), each factor the right-handed rotation
//   of vectors; roll is applied first, yaw last. Column 2 of R is the image of
//   the z axis.
// - QNMath_solve_RPY_transform is its exact inverse (pitch in [-pi/2, pi/2],
//   roll and yaw in (-pi, pi]); at gimbal lock roll is 0.
// - getRotAxisAngle(angle, axis) writes the right-handed rotation of vectors
//   by `angle` about `axis` (normalised inside); angle 0 or a zero axis gives
//   the identity.
// - qn_scale_vector leaves a zero vector zero.
// - qn_calc_Eigenvals, for a rotation in the upper-left 3x3 block of `a`,
//   writes its unit rotation axis (eigenvector of eigenvalue 1) into row 0 of
//   `vectors`, on the +z side (z >= 0); accurate up to half a turn.

int QNMath_apply_RPY_transform(double roll, double pitch, double yaw, double rot[3][3]);
int QNMath_solve_RPY_transform(const double rot[3][3], double& roll, double& pitch, double& yaw);
int QNMath_inverse_Rot(const double rot[3][3], double inverse[3][3]);
int QNMath_multiply_Rot(const double first[3][3], const double second[3][3], double product[3][3]);
int qn_scale_vector(double& vx, double& vy, double& vz, double length);
int qn_crossprod(const double a[3], const double b[3], double result[3]);
int getRotAxisAngle(double angle, const double axis[3], double rot[3][3]);
int qn_calc_Eigenvals(const double a[4][4], double vectors[4][4], int dimension, int flag);
