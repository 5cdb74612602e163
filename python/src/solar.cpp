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

// No direction without a zenith (a NaN time, longitude or latitude): NaN, not sunangs' 0;
// the others as stored (sunangs' azimuths lie in [0, 360], kept as they are but a full
// turn, which stored_azimuth turns to 0).  hours[i * hours_stride] is point i's.
void store_azimuths(const float *zenith, float *azimuth, const float *hours,
                    std::size_t hours_stride, std::size_t n)
{
    constexpr float kTurn = 360.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = azimuth[i];
        azimuth[i] = std::isnan(zenith[i]) || std::isnan(hours[i * hours_stride])
                         ? std::numeric_limits<float>::quiet_NaN()
                     : a >= 0.0f && a < kTurn ? a
                                              : geonav_frontend::stored_azimuth(a);
    }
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
    store_azimuths(zenith, azimuth, hours, 1, n);
}

void sun_angles_at(int year, int day, float hours, const float *lon, const float *lat,
                   std::size_t n, float *zenith, float *azimuth)
{
    for (std::size_t first = 0; first < n; first += kLongestRun) {
        const std::size_t count = std::min(n - first, kLongestRun);
        geonav_nutation cache = GEONAV_NUTATION_INIT;
        sunangs_points(&cache, year, day, hours, lon + first, lat + first,
                       static_cast<int>(count), zenith + first, azimuth + first);
    }
    store_azimuths(zenith, azimuth, &hours, 0, n);
}

}  // namespace geonav_python

// ---------------------------------------------------------------------------
// The solar angles straight from datetime64 values, on threads
// ---------------------------------------------------------------------------
//
// The package's sun_angles hands its points here when their times are
// datetime64 values in seconds, milliseconds, microseconds or nanoseconds
// (one for every point, or one per point) and its longitudes and latitudes
// are whole float32 or float64 arrays of the points' shape: each time is
// split into year, day of year and seconds of day in integers, as
// geonav._time.split does it (the same bits), the coordinates are converted
// to the kernel's precision a chunk at a time, and the blocks of points run
// on the threads asked.  Nothing is converted or broadcast whole, and each
// output page is first touched by the thread that fills it.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "binding.h"
#include "fast_kernels.h"

namespace geonav_python {

namespace {

namespace py = pybind11;

// Points converted and handed to the loop at a time: a few pages of each
// input on the stack of the thread.
constexpr std::size_t kChunkPoints = 2048;
// Points handed to a thread at a time (for_chunks): several chunks a
// thread for a million points, each thousands of times the cost of taking it.
constexpr std::size_t kThreadChunkPoints = 8192;
// The datetime64 NaT.
constexpr std::int64_t kNotATime = INT64_MIN;
// The date a NaT is given (as geonav._time does), so that only its NaN seconds carry it.
constexpr int kNotATimeYear = 2000;
constexpr int kNotATimeDay = 1;
constexpr std::int64_t kSecondsPerDayInt = 86400;
constexpr double kSecondsPerHour = 3600.0;

// Year and day of year (1 for 1 January) of a day counted from 1970-01-01 in
// the proleptic Gregorian calendar, in integers.
void civil_year_and_day(std::int64_t days, int &year, int &day_of_year)
{
    // Days from 0000-03-01, in eras of 400 years (146097 days).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_march_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_index = (5 * day_of_march_year + 2) / 153;  // 0 for March
    std::int64_t y = year_of_era + era * 400;
    if (month_index >= 10) ++y;  // January and February belong to the next year
    // Days before 1 January of year y, counted as `days` is.
    const std::int64_t before = y - 1;
    const std::int64_t jan1_from_march = 365 * before + before / 4 - before / 100 + before / 400;
    const std::int64_t epoch_from_march = 365 * 1969 + 1969 / 4 - 1969 / 100 + 1969 / 400;
    const std::int64_t jan1 = jan1_from_march - epoch_from_march;
    year = static_cast<int>(y);
    day_of_year = static_cast<int>(days - jan1 + 1);
}

// One datetime64 value of `ticks` per second split as geonav._time.split
// splits it: the whole days by floor division, the rest of the day as a
// double divided once by the ticks of a second.
// The year last found and the days it spans, so that the points of one year
// (the usual case) take the calendar once.
struct HeldDay {
    std::int64_t first = 1, after = 0;  // [first, after): none yet
    int year = 0;
};

template <std::int64_t kTicks>
void split_time(std::int64_t value, int &year, int &day, double &seconds, HeldDay &held)
{
    if (value == kNotATime) {
        year = kNotATimeYear;
        day = kNotATimeDay;
        seconds = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    constexpr std::int64_t per_day = kSecondsPerDayInt * kTicks;
    std::int64_t days = value / per_day;
    std::int64_t rest = value - days * per_day;
    if (rest < 0) {
        --days;
        rest += per_day;
    }
    if (days < held.first || days >= held.after) {
        int day_of_year = 0;
        civil_year_and_day(days, held.year, day_of_year);
        held.first = days - day_of_year + 1;
        const int y = held.year;
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        held.after = held.first + (leap ? 366 : 365);
    }
    year = held.year;
    day = static_cast<int>(days - held.first + 1);
    seconds = static_cast<double>(rest) / static_cast<double>(kTicks);
}

// The times of points first..first+count-1 (stride 0: one for all), in ticks
// of kTicks a second.
template <std::int64_t kTicks>
void split_times_in(const std::int64_t *raw, std::ptrdiff_t stride, std::size_t first,
                    std::size_t count, int *year, int *day, double *seconds)
{
    HeldDay held;
    if (stride == 0) {
        split_time<kTicks>(raw[0], year[0], day[0], seconds[0], held);
        for (std::size_t k = 1; k < count; ++k) {
            year[k] = year[0];
            day[k] = day[0];
            seconds[k] = seconds[0];
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        // A time repeated from the point before (the points of one scan line) is split once.
        if (k > 0 && raw[first + k] == raw[first + k - 1]) {
            year[k] = year[k - 1];
            day[k] = day[k - 1];
            seconds[k] = seconds[k - 1];
            continue;
        }
        split_time<kTicks>(raw[first + k], year[k], day[k], seconds[k], held);
    }
}

// The same for the ticks a second of the unit (1, 10^3, 10^6 or 10^9, checked
// by the caller), each a division by a constant.
void split_times(const std::int64_t *raw, std::ptrdiff_t stride, std::int64_t ticks,
                 std::size_t first, std::size_t count, int *year, int *day, double *seconds)
{
    switch (ticks) {
    case 1: split_times_in<1>(raw, stride, first, count, year, day, seconds); break;
    case 1000: split_times_in<1000>(raw, stride, first, count, year, day, seconds); break;
    case 1000000: split_times_in<1000000>(raw, stride, first, count, year, day, seconds); break;
    default: split_times_in<1000000000>(raw, stride, first, count, year, day, seconds); break;
    }
}

void check_ticks(std::int64_t ticks)
{
    if (ticks != 1 && ticks != 1000 && ticks != 1000000 && ticks != 1000000000) {
        throw std::invalid_argument("ticks: expected 1, 1000, 10**6 or 10**9 a second, got " +
                                    std::to_string(ticks));
    }
}

// A float32 or float64 array of coordinates, read by threads that do not
// hold the interpreter lock.
struct Coordinates {
    const void *data;
    bool is_double;
};

// Values first..first+count-1 of the coordinates in T: a pointer into the
// array when it already is T, else converted (rounded to nearest, as numpy
// converts) into `buffer`.
template <typename T>
const T *values_in(const Coordinates &c, std::size_t first, std::size_t count, T *buffer)
{
    if (c.is_double == std::is_same<T, double>::value) {
        return static_cast<const T *>(c.data) + first;
    }
    if (c.is_double) {
        const double *p = static_cast<const double *>(c.data) + first;
        for (std::size_t k = 0; k < count; ++k) buffer[k] = static_cast<T>(p[k]);
    } else {
        const float *p = static_cast<const float *>(c.data) + first;
        for (std::size_t k = 0; k < count; ++k) buffer[k] = static_cast<T>(p[k]);
    }
    return buffer;
}

// The coordinates of a float32 or float64 C-ordered array of n elements;
// invalid_argument naming it otherwise.
Coordinates coordinates_of(const py::array &a, std::size_t n, const char *name)
{
    const bool is_double = py::isinstance<py::array_t<double>>(a);
    if (!(is_double || py::isinstance<py::array_t<float>>(a)) ||
        !(a.flags() & py::array::c_style)) {
        throw std::invalid_argument(std::string(name) + ": expected a C-ordered float32 or "
                                                        "float64 array");
    }
    if (static_cast<std::size_t>(a.size()) != n) {
        throw std::invalid_argument(std::string(name) + ": expected " + std::to_string(n) +
                                    " elements, got " + std::to_string(a.size()));
    }
    return {a.data(), is_double};
}

// An output of n values for the threads to fill.  A large one (a few huge pages or more)
// is given memory aligned to the huge pages the system gives a region that asks for
// them, so that its first touch takes a fault a huge page instead of one a small page
// for the most part (the allocator's own alignment leaves the ends of the region in
// small pages).  The array owns it: freed with the array's last reference, as numpy's own.
constexpr std::size_t kHugePage = std::size_t{1} << 21;

template <typename T> CArray<T> output_of(std::size_t n)
{
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
    const std::size_t bytes = n * sizeof(T);
    void *memory = nullptr;
    if (bytes < 2 * kHugePage || posix_memalign(&memory, kHugePage, bytes) != 0) {
        return CArray<T>(shape);
    }
#if defined(MADV_HUGEPAGE)
    madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    py::capsule owner(memory, [](void *p) { std::free(p); });
    return CArray<T>(shape, {static_cast<py::ssize_t>(sizeof(T))}, static_cast<T *>(memory),
                     owner);
}

// Solar zenith and azimuth of the points from datetime64 values (see above):
// `exact` the bits of sunangs_ per point in float32 (the seconds turned to
// float32 hours as the package turns them), else the fast mode in float64.
py::tuple sun_angles_of_datetimes(const CArray<std::int64_t> &raw, std::int64_t ticks,
                                  const py::array &lon, const py::array &lat, bool exact,
                                  const py::object &workers)
{
    const int threads = worker_count(workers);
    check_ticks(ticks);
    const auto n = static_cast<std::size_t>(lon.size());
    const Coordinates lons = coordinates_of(lon, n, "lon");
    const Coordinates lats = coordinates_of(lat, n, "lat");
    const auto times = static_cast<std::size_t>(raw.size());
    if (times != 1 && times != n) {
        throw std::invalid_argument("time: expected 1 or " + std::to_string(n) +
                                    " elements, got " + std::to_string(times));
    }
    if (!exact && fast_isa().empty()) {
        throw std::runtime_error("the fast mode (exact=False) is not built into this geonav: "
                                 "it needs SLEEF (Debian's libsleef-dev) on x86-64");
    }
    const std::ptrdiff_t stride = times == 1 && n != 1 ? 0 : 1;
    const std::int64_t *t = raw.data();
    if (exact) {
        CArray<float> zenith = output_of<float>(n), azimuth = output_of<float>(n);
        float *z = zenith.mutable_data(), *a = azimuth.mutable_data();
        {
            py::gil_scoped_release release;
            // A chunk of the exact loop a thread at a time: the Sun is taken once a chunk
            // of it anyway, and the last chunk, when the other threads are done, is short.
            for_chunks(n, threads, kGrainPoints, kChunkPoints,
                       [&](std::size_t first, std::size_t last) {
                int year[kChunkPoints], day[kChunkPoints];
                double seconds[kChunkPoints];
                float hours[kChunkPoints], lon32[kChunkPoints], lat32[kChunkPoints];
                for (std::size_t at = first; at < last; at += kChunkPoints) {
                    const std::size_t count = std::min(kChunkPoints, last - at);
                    // One instant: split once, its Sun once a chunk.
                    split_times(t, stride, ticks, at, stride == 0 ? 1 : count, year, day,
                                seconds);
                    for (std::size_t k = 0; k < (stride == 0 ? 1 : count); ++k) {
                        hours[k] = static_cast<float>(seconds[k] / kSecondsPerHour);
                    }
                    const float *lon_at = values_in(lons, at, count, lon32);
                    const float *lat_at = values_in(lats, at, count, lat32);
                    if (stride == 0) {
                        sun_angles_at(year[0], day[0], hours[0], lon_at, lat_at, count, z + at,
                                      a + at);
                    } else {
                        sun_angles(year, day, hours, lon_at, lat_at, count, z + at, a + at);
                    }
                }
            });
        }
        return py::make_tuple(zenith, azimuth);
    }
    CArray<double> zenith = output_of<double>(n), azimuth = output_of<double>(n);
    double *z = zenith.mutable_data(), *a = azimuth.mutable_data();
    {
        py::gil_scoped_release release;
        for_chunks(n, threads, kGrainPoints, kThreadChunkPoints,
                       [&](std::size_t first, std::size_t last) {
            int year[kChunkPoints], day[kChunkPoints];
            double seconds[kChunkPoints], lon64[kChunkPoints], lat64[kChunkPoints];
            // One instant and float64 coordinates: the block in one call,
            // the Sun computed once for it.
            const std::size_t chunk =
                stride == 0 && lons.is_double && lats.is_double ? last - first : kChunkPoints;
            for (std::size_t at = first; at < last; at += chunk) {
                const std::size_t count = std::min(chunk, last - at);
                // One instant: split once, handed to the kernel as one.
                split_times(t, stride, ticks, at, stride == 0 ? 1 : count, year, day, seconds);
                fast_sun_angles(year, day, seconds, values_in(lons, at, count, lon64),
                                values_in(lats, at, count, lat64), count, z + at, a + at,
                                stride);
            }
        });
    }
    return py::make_tuple(zenith, azimuth);
}

// The split of datetime64 values (for the tests of the split above against
// the package's own).
py::tuple split_datetimes(const CArray<std::int64_t> &raw, std::int64_t ticks)
{
    check_ticks(ticks);
    const auto n = static_cast<std::size_t>(raw.size());
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
    CArray<int> year(shape), day(shape);
    CArray<double> seconds(shape);
    split_times(raw.data(), 1, ticks, 0, n, year.mutable_data(), day.mutable_data(),
                seconds.mutable_data());
    return py::make_tuple(year, day, seconds);
}

// Whether every value of a C-ordered float32 or float64 array lies within
// [low, high] (a NaN within them when kNanPasses), read on the threads
// asked: the package's check of its limits in one pass, for the arrays of
// many points.  The values are compared in their own type, as numpy compares
// an array with a Python float; the package finds and names a value outside
// itself.
#if defined(__SSE2__)
// SSE2 (every x86-64): two doubles or four floats a comparison, the lanes outside
// accumulated in a mask.
struct Lanes64 {
    using V = __m128d;
    static V load(const double *p) { return _mm_loadu_pd(p); }
    static V splat(double x) { return _mm_set1_pd(x); }
    static V below(V v, V low) { return _mm_cmplt_pd(v, low); }
    static V above(V v, V high) { return _mm_cmpgt_pd(v, high); }
    static V not_at_least(V v, V low) { return _mm_cmpnge_pd(v, low); }
    static V not_at_most(V v, V high) { return _mm_cmpnle_pd(v, high); }
    static V either(V a, V b) { return _mm_or_pd(a, b); }
    static V none() { return _mm_setzero_pd(); }
    static bool any(V m) { return _mm_movemask_pd(m) != 0; }
};
struct Lanes32 {
    using V = __m128;
    static V load(const float *p) { return _mm_loadu_ps(p); }
    static V splat(float x) { return _mm_set1_ps(x); }
    static V below(V v, V low) { return _mm_cmplt_ps(v, low); }
    static V above(V v, V high) { return _mm_cmpgt_ps(v, high); }
    static V not_at_least(V v, V low) { return _mm_cmpnge_ps(v, low); }
    static V not_at_most(V v, V high) { return _mm_cmpnle_ps(v, high); }
    static V either(V a, V b) { return _mm_or_ps(a, b); }
    static V none() { return _mm_setzero_ps(); }
    static bool any(V m) { return _mm_movemask_ps(m) != 0; }
};
template <typename T> struct LanesOf;
template <> struct LanesOf<double> {
    using type = Lanes64;
};
template <> struct LanesOf<float> {
    using type = Lanes32;
};
#endif

template <bool kNanPasses, typename T>
bool any_outside(const T *values, std::size_t count, T low, T high)
{
    bool outside = false;
    std::size_t k = 0;
#if defined(__SSE2__)
    using L = typename LanesOf<T>::type;
    constexpr std::size_t kLanes = 16 / sizeof(T);
    const typename L::V lo = L::splat(low), hi = L::splat(high);
    typename L::V bad = L::none();
    for (; k + kLanes <= count; k += kLanes) {
        const typename L::V v = L::load(values + k);
        bad = kNanPasses ? L::either(bad, L::either(L::below(v, lo), L::above(v, hi)))
                         : L::either(bad, L::either(L::not_at_least(v, lo), L::not_at_most(v, hi)));
    }
    outside = L::any(bad);
#endif
    for (; k < count; ++k) {
        const T v = values[k];
        outside |= kNanPasses ? v < low || v > high : !(v >= low && v <= high);
    }
    return outside;
}

template <typename T>
bool within_in(const T *values, std::size_t n, double low, double high, bool nan_passes,
               int threads)
{
    const T lo = static_cast<T>(low), hi = static_cast<T>(high);
    std::atomic<bool> outside{false};
    for_chunks(n, threads, kGrainPoints, kThreadChunkPoints,
               [&](std::size_t first, std::size_t last) {
                   if (outside.load(std::memory_order_relaxed)) return;
                   const bool bad = nan_passes
                                        ? any_outside<true>(values + first, last - first, lo, hi)
                                        : any_outside<false>(values + first, last - first, lo, hi);
                   if (bad) outside.store(true, std::memory_order_relaxed);
               });
    return !outside.load();
}

bool within_limits(const py::array &a, double low, double high, bool nan_passes,
                   const py::object &workers)
{
    const int threads = worker_count(workers);
    const Coordinates c = coordinates_of(a, static_cast<std::size_t>(a.size()), "values");
    const auto n = static_cast<std::size_t>(a.size());
    py::gil_scoped_release release;
    return c.is_double
               ? within_in(static_cast<const double *>(c.data), n, low, high, nan_passes, threads)
               : within_in(static_cast<const float *>(c.data), n, low, high, nan_passes, threads);
}

}  // namespace

void register_solar(py::module_ &m)
{
    m.def("within_limits", &within_limits, py::arg("values"), py::arg("low"), py::arg("high"),
          py::arg("nan_passes"), py::arg("workers") = 1);
    m.def("sun_angles_of_datetimes", &sun_angles_of_datetimes, py::arg("time"), py::arg("ticks"),
          py::arg("lon"), py::arg("lat"), py::arg("exact"), py::arg("workers") = 1);
    m.def("split_datetimes", &split_datetimes, py::arg("time"), py::arg("ticks"));
}

}  // namespace geonav_python
