// Viewing zenith and azimuth of the spacecraft seen from a ground point.
//
// The local east, north and up vectors are kept in single precision (north
// by crossp_), the ground point and the difference vector in double.  The
// frame product goes through GSL's dgemm and its own CBLAS: the order of its
// sums, and its skipping of zero operands, are part of the result.
#include <cmath>

#include <gsl/gsl_blas.h>
#include <gsl/gsl_matrix.h>

#include "constants.h"
#include "geonav.h"
#include "navigation/viewing_angles.h"

namespace {

using geonav::kAxisRatioSq;
using geonav::kDegreesPerRadian;
using geonav::kEccentricitySq;
using geonav::kFullTurnDegreesF;
using geonav::kGroundAzimuthThreshold;
using geonav::kPolarRadius;
using geonav::kRadiansPerDegree;

// East, north and up components of diff: frame (rows east, north, up)
// times diff, through GSL.
void local_components(const float east[3], const float north[3], const float up[3],
                      const double diff[3], double local[3])
{
    gsl_matrix *frame = gsl_matrix_alloc(3, 3);
    gsl_matrix *column_d = gsl_matrix_alloc(3, 1);
    gsl_matrix *column_l = gsl_matrix_alloc(3, 1);

    for (size_t j = 0; j < 3; ++j) {
        gsl_matrix_set(frame, 0, j, static_cast<double>(east[j]));
        gsl_matrix_set(frame, 1, j, static_cast<double>(north[j]));
        gsl_matrix_set(frame, 2, j, static_cast<double>(up[j]));
        gsl_matrix_set(column_d, j, 0, diff[j]);
        gsl_matrix_set(column_l, j, 0, 0.0);
    }

    // The status is not examined: the dimensions are fixed and agree.
    gsl_blas_dgemm(CblasNoTrans, CblasNoTrans, 1.0, frame, column_d, 0.0, column_l);

    for (size_t j = 0; j < 3; ++j) {
        local[j] = gsl_matrix_get(column_l, j, 0);
    }

    gsl_matrix_free(frame);
    gsl_matrix_free(column_d);
    gsl_matrix_free(column_l);
}

}  // namespace

// Viewing zenith and azimuth of the spacecraft from a ground point (the
// contract is in geonav.h).
//
// The ground point is placed on the ellipsoid at the geocentric latitude
// matching the geodetic one, with the local vertical along the ellipsoid
// normal.  At latitudes of +-90 the horizontal part of the float up vector
// is tiny but not zero, so east still follows from the longitude.  The
// azimuth is brought into 0..360 after its rounding to float, which is why
// a tiny negative value becomes 360.
void get_zenaz(const float pos[3], float lon, float lat, float *zenith, float *azimuth)
{
    float east[3], north[3], up[3];
    double diff[3];
    geonav::viewing_frame(pos, lon, lat, east, north, up, diff);

    double local[3];
    local_components(east, north, up, diff, local);
    geonav::viewing_angles(local, zenith, azimuth);
}

namespace geonav {

void viewing_frame(const float pos[3], float lon, float lat, float east[3], float north[3],
                   float up[3], double diff[3])
{
    const double phi = static_cast<double>(lat) * kRadiansPerDegree;
    const double lambda = static_cast<double>(lon) * kRadiansPerDegree;
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    const double sin_lambda = std::sin(lambda);
    const double cos_lambda = std::cos(lambda);

    // Local vertical, the ellipsoid normal, in single precision.
    up[0] = static_cast<float>(cos_phi * cos_lambda);
    up[1] = static_cast<float>(cos_phi * sin_lambda);
    up[2] = static_cast<float>(sin_phi);

    // East: the horizontal unit vector perpendicular to the meridian.
    const float ux_sq = up[0] * up[0];
    const float uy_sq = up[1] * up[1];
    const float horizontal_sq = ux_sq + uy_sq;
    const double horizontal = std::sqrt(static_cast<double>(horizontal_sq));
    east[0] = static_cast<float>(static_cast<double>(-up[1]) / horizontal);
    east[1] = static_cast<float>(static_cast<double>(up[0]) / horizontal);
    east[2] = 0.0f;

    crossp_(up, east, north);

    // Ground point on the ellipsoid, at the geocentric latitude.
    const double psi = std::atan(std::tan(phi) * kAxisRatioSq);
    const double cos_psi = std::cos(psi);
    const double sin_psi = std::sin(psi);
    const double radius = kPolarRadius / std::sqrt(1.0 - kEccentricitySq * (cos_psi * cos_psi));
    const double ground[3] = {radius * (cos_psi * cos_lambda), radius * (cos_psi * sin_lambda),
                              radius * sin_psi};

    diff[0] = static_cast<double>(pos[0]) - ground[0];
    diff[1] = static_cast<double>(pos[1]) - ground[1];
    diff[2] = static_cast<double>(pos[2]) - ground[2];
}

void viewing_angles(const double local[3], float *zenith, float *azimuth)
{
    const double l_east = local[0];
    const double l_north = local[1];
    const double l_up = local[2];

    const float zenith_deg = static_cast<float>(
        std::atan2(std::sqrt(l_east * l_east + l_north * l_north), l_up) * kDegreesPerRadian);
    *zenith = zenith_deg;

    float azimuth_deg = 0.0f;
    if (static_cast<double>(zenith_deg) > kGroundAzimuthThreshold) {
        azimuth_deg = static_cast<float>(std::atan2(l_east, l_north) * kDegreesPerRadian);
        if (azimuth_deg < 0.0f) {
            azimuth_deg = azimuth_deg + kFullTurnDegreesF;
        }
    }
    *azimuth = azimuth_deg;
}

}  // namespace geonav
