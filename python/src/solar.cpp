// Sun vectors and solar angles for the Python module, each time from an
// empty nutation cache.
//
// A result must depend on its own time alone, so no element may see the
// nutation left behind by another time.  Consecutive elements with the same
// time share one cache: every refill for a time is made at that time (by the
// first routine of the call that needs the day key), so a cache that has only
// served that time holds what an empty one would be filled with, and the
// bits are those of a fresh cache per element, at a fraction of the cost.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "geonav_frontend/sun.h"
#include "kernels.h"

namespace geonav_python {

namespace {

// The longest run passed to one call that counts its points in an int.
constexpr std::size_t kLongestRun = static_cast<std::size_t>(INT_MAX);

// Whether element i has the same time as element j, bit for bit.
template <typename Seconds>
bool same_time(const int *year, const int *day, const Seconds *sec, std::size_t i, std::size_t j)
{
    return year[i] == year[j] && day[i] == day[j] &&
           std::memcmp(sec + i, sec + j, sizeof(Seconds)) == 0;
}

// End of the run of elements from `first` on that share its time.
template <typename Seconds>
std::size_t run_end(const int *year, const int *day, const Seconds *sec, std::size_t first,
                    std::size_t n)
{
    std::size_t last = first + 1;
    while (last < n && last - first < kLongestRun && same_time(year, day, sec, first, last)) {
        ++last;
    }
    return last;
}

}  // namespace

template <typename T>
void sun_vector(const int *year, const int *day, const double *sec, std::size_t n, bool inertial,
                T *unit, T *distance)
{
    for (std::size_t first = 0; first < n;) {
        const std::size_t last = run_end(year, day, sec, first, n);
        geonav_nutation cache = GEONAV_NUTATION_INIT;
        for (std::size_t i = first; i < last; ++i) {
            if (inertial) {
                getUnitInertialSunVector<T>(cache, year[i], day[i], sec[i], unit + 3 * i,
                                            distance[i]);
            } else {
                getUnitRotatingSunVector<T>(cache, year[i], day[i], sec[i], unit + 3 * i,
                                            distance[i]);
            }
        }
        first = last;
    }
}

template void sun_vector<float>(const int *, const int *, const double *, std::size_t, bool,
                                float *, float *);
template void sun_vector<double>(const int *, const int *, const double *, std::size_t, bool,
                                 double *, double *);

void sun_angles(const int *year, const int *day, const float *hours, const float *lon,
                const float *lat, std::size_t n, float *zenith, float *azimuth)
{
    for (std::size_t first = 0; first < n;) {
        const std::size_t last = run_end(year, day, hours, first, n);
        geonav_nutation cache = GEONAV_NUTATION_INIT;
        sunangs_points(&cache, year[first], day[first], hours[first], lon + first, lat + first,
                       static_cast<int>(last - first), zenith + first, azimuth + first);
        first = last;
    }
    // No direction without a zenith (a NaN time, longitude or latitude): NaN, not sunangs' 0.
    for (std::size_t i = 0; i < n; ++i) {
        azimuth[i] = std::isnan(zenith[i]) || std::isnan(hours[i])
                         ? std::numeric_limits<float>::quiet_NaN()
                         : geonav_frontend::stored_azimuth(azimuth[i]);
    }
}

}  // namespace geonav_python
