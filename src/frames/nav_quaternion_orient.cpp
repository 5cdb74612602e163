// Attitude quaternions under a stated convention to the body-from-reference
// matrix, and a scan line's orientation matrix and ellipsoid coefficients
// from them.
//
// The orientation is formed in double, M = S B T, and rounded to float once;
// the coefficients come from the same routine, with the same single-precision
// squares of the position, as nav_gd_orient's.  The orbit frame is
// nav_gd_orient's own: its orientation matrix for attitude 0, whose rows are
// then the orbit axes exactly (the attitude matrix of zero angles is the
// identity and the float products add zeros).
#include <cmath>

#include "geonav.h"
#include "navigation/ellipsoid_coefficients.h"

namespace {

// The rotation matrix R(q) of a unit quaternion (w, x, y, z): it turns a
// vector by the quaternion's angle about its axis, right-handed.
void rotation_of(double w, double x, double y, double z, double r[3][3])
{
    r[0][0] = 1.0 - 2.0 * (y * y + z * z);
    r[0][1] = 2.0 * (x * y - w * z);
    r[0][2] = 2.0 * (x * z + w * y);
    r[1][0] = 2.0 * (x * y + w * z);
    r[1][1] = 1.0 - 2.0 * (x * x + z * z);
    r[1][2] = 2.0 * (y * z - w * x);
    r[2][0] = 2.0 * (x * z - w * y);
    r[2][1] = 2.0 * (y * z + w * x);
    r[2][2] = 1.0 - 2.0 * (x * x + y * y);
}

void multiply(const double a[3][3], const double b[3][3], double c[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j]) + a[i][2] * b[2][j];
        }
    }
}

bool inertial(int reference) { return reference >= NAV_FRAME_GCRS && reference <= NAV_FRAME_TEME; }

}  // namespace

// Body-from-reference matrix of a quaternion (the contract is in geonav.h).
//
// FRAME_TO_BODY: the body axes are R(q) applied to the reference axes, so
// B = R(q)^T; BODY_TO_FRAME: B = R(q).
int nav_quaternion_matrix(const double q[4], int layout, int direction, double body[3][3])
{
    if ((layout != NAV_QUAT_SCALAR_FIRST && layout != NAV_QUAT_SCALAR_LAST) ||
        (direction != NAV_QUAT_FRAME_TO_BODY && direction != NAV_QUAT_BODY_TO_FRAME)) {
        return NAV_ATTITUDE_BAD_CONVENTION;
    }
    const double norm = std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
    if (!(std::fabs(norm - 1.0) <= NAV_QUATERNION_TOLERANCE)) {
        return NAV_ATTITUDE_NOT_UNIT;
    }
    const int scalar = layout == NAV_QUAT_SCALAR_FIRST ? 0 : 3;
    const int vector = layout == NAV_QUAT_SCALAR_FIRST ? 1 : 0;
    const double w = q[scalar] / norm;
    const double x = q[vector] / norm;
    const double y = q[vector + 1] / norm;
    const double z = q[vector + 2] / norm;
    double r[3][3];
    rotation_of(w, x, y, z, r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            body[i][j] = direction == NAV_QUAT_FRAME_TO_BODY ? r[j][i] : r[i][j];
        }
    }
    return NAV_ATTITUDE_OK;
}

// Orientation and coefficients of a line from its quaternion (the contract
// is in geonav.h).
int nav_quaternion_orient(const double q[4], int layout, int direction, int reference,
                          const geonav_frame_rotation *rot, const double alignment[3][3],
                          const float pos[3], const float vel[3], float *const orient_mat[3],
                          float coef[10])
{
    if (!inertial(reference) && reference != NAV_ATTITUDE_ITRS && reference != NAV_ATTITUDE_ORBIT) {
        return NAV_ATTITUDE_BAD_CONVENTION;
    }
    if (inertial(reference) && rot == nullptr) {
        return NAV_ATTITUDE_BAD_CONVENTION;
    }
    double body[3][3];
    const int status = nav_quaternion_matrix(q, layout, direction, body);
    if (status != NAV_ATTITUDE_OK) {
        return status;
    }

    // T: Earth-fixed components into the reference frame's.
    double t[3][3];
    if (inertial(reference)) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                t[i][j] = rot->m[j][i];
            }
        }
    } else if (reference == NAV_ATTITUDE_ITRS) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                t[i][j] = i == j ? 1.0 : 0.0;
            }
        }
    } else {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        float rows[3][3];
        float *row_pointers[3] = {rows[0], rows[1], rows[2]};
        float unused[10];
        nav_gd_orient(pos, vel, zero, row_pointers, unused);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (!std::isfinite(rows[i][j])) {
                    return NAV_ATTITUDE_DEGENERATE;
                }
                t[i][j] = static_cast<double>(rows[i][j]);
            }
        }
    }

    double bt[3][3];
    multiply(body, t, bt);
    double m[3][3];
    if (alignment != nullptr) {
        multiply(alignment, bt, m);
    } else {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = bt[i][j];
            }
        }
    }

    float flat[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            flat[3 * i + j] = static_cast<float>(m[i][j]);
            orient_mat[i][j] = flat[3 * i + j];
        }
    }
    const float px_sq = pos[0] * pos[0];
    const float py_sq = pos[1] * pos[1];
    const float equatorial_sq = px_sq + py_sq;
    const float pz_sq = pos[2] * pos[2];
    geonav::ellipsoid_coefficients(flat, pos, equatorial_sq, pz_sq, coef);
    return NAV_ATTITUDE_OK;
}
