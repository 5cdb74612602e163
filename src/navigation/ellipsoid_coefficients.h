// Internal: the ten ellipsoid coefficients of one spacecraft state, shared by
// nav_gd_orient and ocorient_, which write them by the same formulas.
#ifndef GEONAV_ELLIPSOID_COEFFICIENTS_H
#define GEONAV_ELLIPSOID_COEFFICIENTS_H

namespace geonav {

// The Earth ellipsoid as a quadratic form in a sensor-frame view direction.
//
// Given:    m              orientation matrix M, flat, row order (float)
//           pos            spacecraft position p, km, Earth-fixed
//           equatorial_sq  px*px + py*py, formed in single precision
//           pz_sq          pz*pz, formed in single precision
// Returned: coef           slots 0-2: 1 + k M(i,2)^2; 3-5: 2k M(0,2)M(1,2),
//                          2k M(0,2)M(2,2), 2k M(1,2)M(2,2); 6-8:
//                          2(M(i,0)px + M(i,1)py + g M(i,2)pz); 9:
//                          px^2 + py^2 + g pz^2 - re^2 (km^2), with
//                          g = 1/(1-f)^2 and k = g - 1
//
// The point p + t M^T u lies on the ellipsoid exactly when
// alpha t^2 + beta t + gamma = 0, with alpha from slots 0-5, beta from 6-8
// and gamma = slot 9.
void ellipsoid_coefficients(const float m[9], const float pos[3], float equatorial_sq, float pz_sq,
                            float coef[10]);

// Slot 9 of the coefficients alone, px^2 + py^2 + g pz^2 - re^2 (km^2),
// from the same single-precision squares: negative exactly when p lies
// inside the ellipsoid.
float ellipsoid_constant_term(float equatorial_sq, float pz_sq);

}  // namespace geonav

#endif
