// Per-element navigation and calendar loops for the Python module: each
// element is one call of the C routine, nothing more.
#include <cstddef>

#include "kernels.h"

namespace geonav_python {

void orientation(const float *pos, const float *vel, const float *angles, std::size_t n,
                 float *matrix, float *coef)
{
    for (std::size_t i = 0; i < n; ++i) {
        float *m = matrix + 9 * i;
        float *orient_mat[3] = {m, m + 3, m + 6};
        nav_gd_orient(pos + 3 * i, vel + 3 * i, angles + 3 * i, orient_mat, coef + 10 * i);
    }
}

void position(const float *lat, const float *lon, const float *alt, std::size_t n, float *pos)
{
    for (std::size_t i = 0; i < n; ++i) {
        nav_get_pos(pos + 3 * i, lat[i], lon[i], alt[i]);
    }
}

void view_angles(const float *pos, const float *lon, const float *lat, std::size_t n,
                 float *zenith, float *azimuth)
{
    for (std::size_t i = 0; i < n; ++i) {
        get_zenaz(pos + 3 * i, lon[i], lat[i], zenith + i, azimuth + i);
    }
}

void julian_day(const int *year, const int *month, const int *day, std::size_t n, int *jday)
{
    for (std::size_t i = 0; i < n; ++i) {
        jday[i] = jd(year[i], month[i], day[i]);
    }
}

void year_and_day(const int *jday, std::size_t n, int *year, int *doy)
{
    for (std::size_t i = 0; i < n; ++i) {
        jdate(jday[i], year + i, doy + i);
    }
}

void calendar_date(const int *jday, std::size_t n, int *year, int *month, int *day)
{
    for (std::size_t i = 0; i < n; ++i) {
        jddate(jday[i], year + i, month + i, day + i);
    }
}

}  // namespace geonav_python
