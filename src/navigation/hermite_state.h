// Internal: the cubic Hermite state on one interval of an ephemeris table,
// shared by nav_interpolate_hermite and the swath routines so that a state
// at a fractional scan line is the table's interpolation to the last bit.
#ifndef GEONAV_NAVIGATION_HERMITE_STATE_H
#define GEONAV_NAVIGATION_HERMITE_STATE_H

namespace geonav {

// Position and velocity at time x on the interval [table_t[i],
// table_t[i + 1]] of a table of positions and velocities (km, km/s).  On the
// interval of length h, with s = (x - t0) / h, the position is
// p0 h00 + h v0 h10 + p1 h01 + h v1 h11 with the Hermite basis
//     h00 = 2s^3 - 3s^2 + 1,  h10 = s^3 - 2s^2 + s,
//     h01 = -2s^3 + 3s^2,     h11 = s^3 - s^2,
// and the velocity is the derivative of the same cubic in x (vel may be
// NULL).  At a table time (s = 0) the result is the table's own state.
[[gnu::always_inline]] inline void hermite_state(const double table_t[],
                                                 const double table_pos[][3],
                                                 const double table_vel[][3], int i, double x,
                                                 double pos[3], double vel[3])
{
    const double h = table_t[i + 1] - table_t[i];
    const double s = (x - table_t[i]) / h;
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double h00 = (2.0 * s3 - 3.0 * s2) + 1.0;
    const double h10 = (s3 - 2.0 * s2) + s;
    const double h01 = 3.0 * s2 - 2.0 * s3;
    const double h11 = s3 - s2;
    // Derivatives of the basis with respect to s.
    const double d00 = 6.0 * s2 - 6.0 * s;
    const double d10 = (3.0 * s2 - 4.0 * s) + 1.0;
    const double d01 = 6.0 * s - 6.0 * s2;
    const double d11 = 3.0 * s2 - 2.0 * s;
    for (int c = 0; c < 3; ++c) {
        const double p0 = table_pos[i][c];
        const double p1 = table_pos[i + 1][c];
        const double v0 = table_vel[i][c] * h;
        const double v1 = table_vel[i + 1][c] * h;
        pos[c] = ((h00 * p0 + h10 * v0) + h01 * p1) + h11 * v1;
        if (vel != nullptr) {
            vel[c] = (((d00 * p0 + d10 * v0) + d01 * p1) + d11 * v1) / h;
        }
    }
}

}  // namespace geonav

#endif
