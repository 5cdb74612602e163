// The ellipsoid coefficients of one spacecraft state and orientation.
//
// Each coefficient is evaluated in double from the float elements of M and
// rounded to float once, when stored; the products inside slots 6 to 8 are
// single precision, as is the sum of their first two terms.
#include "navigation/ellipsoid_coefficients.h"

#include "constants.h"

void geonav::ellipsoid_coefficients(const float m[9], const float pos[3], float equatorial_sq,
                                    float pz_sq, float coef[10])
{
    const double m02 = static_cast<double>(m[2]);
    const double m12 = static_cast<double>(m[5]);
    const double m22 = static_cast<double>(m[8]);

    coef[0] = static_cast<float>((m02 * kSecondEccentricitySq) * m02 + 1.0);
    coef[1] = static_cast<float>((m12 * kSecondEccentricitySq) * m12 + 1.0);
    coef[2] = static_cast<float>((m22 * kSecondEccentricitySq) * m22 + 1.0);
    coef[3] = static_cast<float>(2.0 * ((m02 * kSecondEccentricitySq) * m12));
    coef[4] = static_cast<float>(2.0 * ((m02 * kSecondEccentricitySq) * m22));
    coef[5] = static_cast<float>(2.0 * ((m12 * kSecondEccentricitySq) * m22));

    for (int i = 0; i < 3; ++i) {
        const float along_x = m[3 * i + 0] * pos[0];
        const float along_y = m[3 * i + 1] * pos[1];
        const float horizontal = along_x + along_y;
        const float vertical = m[3 * i + 2] * pos[2];
        coef[6 + i] =
            static_cast<float>(2.0 * (static_cast<double>(horizontal) +
                                      kInverseAxisRatioSq * static_cast<double>(vertical)));
    }

    coef[9] = ellipsoid_constant_term(equatorial_sq, pz_sq);
}

float geonav::ellipsoid_constant_term(float equatorial_sq, float pz_sq)
{
    return static_cast<float>(
        (static_cast<double>(equatorial_sq) + kInverseAxisRatioSq * static_cast<double>(pz_sq)) -
        kEquatorialRadiusSq);
}
