// Unit Sun vector in the Earth-fixed frame.
#include <cmath>

#include "geonav.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

// Earth-fixed unit Sun vector and the Earth-Sun distance (the contract is in
// geonav.h).
//
// Always from the double-precision inertial vector, for either T, turned
// about z with the hour angle's cosine and sine in double and narrowed once
// when stored.  The inertial call comes first: whichever call refills the
// nutation cache decides the nutation both use, so the order is part of the
// result.
template <typename T>
void getUnitRotatingSunVector(int &year, int &day, double &sec, T *sun, T &distance)
{
    double inertial[3];
    double r;
    getUnitInertialSunVector<double>(year, day, sec, inertial, r);
    distance = static_cast<T>(r);

    double hour_angle;
    gha2000(year, static_cast<double>(day) + sec / kSecondsPerDay, &hour_angle);

    const double c = std::cos(hour_angle / kDegreesPerRadian);
    const double s = std::sin(hour_angle / kDegreesPerRadian);
    sun[0] = static_cast<T>(inertial[0] * c + inertial[1] * s);
    sun[1] = static_cast<T>(inertial[1] * c - inertial[0] * s);
    sun[2] = static_cast<T>(inertial[2]);
}

template GEONAV_API void getUnitRotatingSunVector<float>(int &, int &, double &, float *,
                                                         float &);
template GEONAV_API void getUnitRotatingSunVector<double>(int &, int &, double &, double *,
                                                          double &);
