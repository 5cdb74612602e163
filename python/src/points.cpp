// Per-element navigation and calendar loops for the Python module: each
// element gets the bits of one call of the C routine.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "geonav_frontend/sun.h"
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

// Consecutive points seen from the same position (the usual case: one
// spacecraft, many ground points) go to get_zenaz_points together, which
// gives get_zenaz's bits without its matrix allocations.
void view_angles(const float *pos, const float *lon, const float *lat, std::size_t n, float *zenith,
                 float *azimuth)
{
    constexpr std::size_t kLongestRun = static_cast<std::size_t>(INT_MAX);
    for (std::size_t first = 0; first < n;) {
        const float *p = pos + 3 * first;
        std::size_t last = first + 1;
        while (last < n && last - first < kLongestRun &&
               std::memcmp(pos + 3 * last, p, 3 * sizeof(float)) == 0) {
            ++last;
        }
        get_zenaz_points(p, lon + first, lat + first, static_cast<int>(last - first),
                         zenith + first, azimuth + first);
        first = last;
    }
    // No direction without a zenith (a NaN position or point): NaN, not get_zenaz's 0.
    for (std::size_t i = 0; i < n; ++i) {
        azimuth[i] = std::isnan(zenith[i]) ? std::numeric_limits<float>::quiet_NaN()
                                           : geonav_frontend::stored_azimuth(azimuth[i]);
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
