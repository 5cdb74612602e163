// geonav._core: the compiled half of the Python package.
//
// Every function takes C-ordered arrays of exactly the dtype it names (the
// Python layer converts, broadcasts and checks shapes before calling) and
// returns new arrays; a geolocation returns its six outputs stacked in one
// array (output x line x sample), which the Python layer splits into views.
// The outputs are allocated with the interpreter lock held; the loops run
// with it released, so that many Python threads, or dask's threaded
// scheduler, geolocate at once.  `workers` splits a call's elements (its
// lines, for a geolocation) into contiguous blocks run on that many threads
// of its own; every element's result is the same for any number.  The fast_
// functions are the fast mode (double precision, fastmath/).  Nothing here
// is per-element Python code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks.h"
#include "fast_kernels.h"
#include "geonav_constants.h"
#include "geonav_frontend/demo_scene.h"
#include "kernels.h"
#include "line_arrays.h"
#include "terrain.h"

namespace py = pybind11;

namespace {

using geonav_python::CArray;
using geonav_python::size_of;

template <typename T> CArray<T> new_array(std::vector<py::ssize_t> shape)
{
    return CArray<T>(shape);
}

// Smallest block of points given to a thread of its own: below it, starting
// the thread costs more than the block (a few microseconds against about
// 0.1 microsecond a point).
constexpr std::size_t kGrainPoints = 16384;

// Lines of `samples` samples in the smallest block of a thread of its own.
std::size_t grain_lines(int samples)
{
    return std::max<std::size_t>(kGrainPoints / std::max(samples, 1), 1);
}

// The fast functions check, with the interpreter lock held, that the module
// has the fast mode, so that nothing throws on a thread of their own.
void require_fast_mode()
{
    if (geonav_python::fast_isa().empty()) {
        throw std::runtime_error("the fast mode (exact=False) is not built into this geonav: "
                                 "it needs SLEEF (Debian's libsleef-dev) on x86-64");
    }
}

template <typename T> struct LocateArrays {
    std::size_t lines;
    int samples;
    const T *views;
    bool per_line;
    // All the outputs in one array, kOutputCount x lines x samples, in the
    // order of the table of outputs; out[v] points to output v.
    CArray<T> stacked;
    std::array<T *, geonav_frontend::kOutputCount> out;

    // The outputs and views of lines first onwards.
    std::array<T *, geonav_frontend::kOutputCount> out_from(std::size_t first) const
    {
        std::array<T *, geonav_frontend::kOutputCount> part;
        for (std::size_t v = 0; v < part.size(); ++v) {
            part[v] = out[v] + first * static_cast<std::size_t>(samples);
        }
        return part;
    }
    const T *views_from(std::size_t first) const
    {
        return per_line ? views + first * static_cast<std::size_t>(samples) * 3 : views;
    }
};

// Checks the state arrays (lines x 3 each) and the views (samples x 3, or
// lines x samples x 3), and allocates the stacked outputs.
template <typename T>
LocateArrays<T> prepare_locate(const CArray<T> &pos, const CArray<T> &vel, const CArray<T> &angles,
                               const CArray<T> &view, bool per_line)
{
    const geonav_python::LineShape shape = geonav_python::line_shape(pos, vel, angles, view,
                                                                      per_line);
    const std::size_t lines = shape.lines;
    const auto samples = static_cast<std::size_t>(shape.samples);
    LocateArrays<T> a{lines, static_cast<int>(samples), view.data(), per_line,
                      new_array<T>({geonav_frontend::kOutputCount,
                                    static_cast<py::ssize_t>(lines),
                                    static_cast<py::ssize_t>(samples)}),
                      {}};
    T *data = a.stacked.mutable_data();
    for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
        a.out[v] = data + static_cast<std::size_t>(v) * lines * samples;
    }
    return a;
}

// A geolocation from one Sun vector per line, its lines shared among the threads asked: the
// exact routines in float or the fast ones in double, as `kernel` is.
template <typename ViewsT, typename T, typename Kernel>
CArray<T> locate_lines_with_sun(Kernel kernel, const CArray<T> &sun, const CArray<T> &pos,
                                const CArray<T> &vel, const CArray<T> &angles,
                                const CArray<T> &view, bool per_line, int workers)
{
    const LocateArrays<T> a = prepare_locate(pos, vel, angles, view, per_line);
    size_of(sun, 3 * a.lines, "sun");
    const T *s = sun.data();
    const T *p = pos.data();
    const T *v = vel.data();
    const T *r = angles.data();
    {
        py::gil_scoped_release release;
        geonav_python::for_blocks(a.lines, workers, grain_lines(a.samples),
                                  [&](std::size_t first, std::size_t last) {
            kernel(s + 3 * first, p + 3 * first, v + 3 * first, r + 3 * first,
                   ViewsT{a.views_from(first), a.per_line}, last - first, a.samples,
                   a.out_from(first));
        });
    }
    return a.stacked;
}

// The same from the UT time of each line (year, day of year, seconds of day).
template <typename ViewsT, typename T, typename Kernel>
CArray<T> locate_lines_with_time(Kernel kernel, const CArray<int> &year, const CArray<int> &day,
                                 const CArray<double> &sec, const CArray<T> &pos,
                                 const CArray<T> &vel, const CArray<T> &angles,
                                 const CArray<T> &view, bool per_line, int workers)
{
    const LocateArrays<T> a = prepare_locate(pos, vel, angles, view, per_line);
    size_of(year, a.lines, "year");
    size_of(day, a.lines, "day");
    size_of(sec, a.lines, "sec");
    const int *y = year.data();
    const int *d = day.data();
    const double *t = sec.data();
    const T *p = pos.data();
    const T *v = vel.data();
    const T *r = angles.data();
    {
        py::gil_scoped_release release;
        geonav_python::for_blocks(a.lines, workers, grain_lines(a.samples),
                                  [&](std::size_t first, std::size_t last) {
            kernel(y + first, d + first, t + first, p + 3 * first, v + 3 * first, r + 3 * first,
                   ViewsT{a.views_from(first), a.per_line}, last - first, a.samples,
                   a.out_from(first));
        });
    }
    return a.stacked;
}

CArray<float> locate_with_sun(const CArray<float> &sun, const CArray<float> &pos,
                              const CArray<float> &vel, const CArray<float> &angles,
                              const CArray<float> &view, bool per_line, int workers)
{
    auto kernel = [](auto &&...args) { geonav_python::locate_with_sun(args...); };
    return locate_lines_with_sun<geonav_python::Views>(kernel, sun, pos, vel, angles, view, per_line, workers);
}

CArray<float> locate_with_time(const CArray<int> &year, const CArray<int> &day,
                               const CArray<double> &sec, const CArray<float> &pos,
                               const CArray<float> &vel, const CArray<float> &angles,
                               const CArray<float> &view, bool per_line, int workers)
{
    auto kernel = [](auto &&...args) { geonav_python::locate_with_time(args...); };
    return locate_lines_with_time<geonav_python::Views>(kernel, year, day, sec, pos, vel, angles, view, per_line,
                                  workers);
}

CArray<double> fast_locate_with_sun(const CArray<double> &sun, const CArray<double> &pos,
                                    const CArray<double> &vel, const CArray<double> &angles,
                                    const CArray<double> &view, bool per_line, int workers)
{
    require_fast_mode();
    auto kernel = [](auto &&...args) { geonav_python::fast_locate_with_sun(args...); };
    return locate_lines_with_sun<geonav_python::FastViews>(kernel, sun, pos, vel, angles, view, per_line, workers);
}

CArray<double> fast_locate_with_time(const CArray<int> &year, const CArray<int> &day,
                                     const CArray<double> &sec, const CArray<double> &pos,
                                     const CArray<double> &vel, const CArray<double> &angles,
                                     const CArray<double> &view, bool per_line, int workers)
{
    require_fast_mode();
    auto kernel = [](auto &&...args) { geonav_python::fast_locate_with_time(args...); };
    return locate_lines_with_time<geonav_python::FastViews>(kernel, year, day, sec, pos, vel, angles, view, per_line,
                                  workers);
}

py::tuple orientation(const CArray<float> &pos, const CArray<float> &vel,
                      const CArray<float> &angles)
{
    const std::size_t n = static_cast<std::size_t>(pos.size()) / 3;
    size_of(pos, 3 * n, "pos");
    size_of(vel, 3 * n, "vel");
    size_of(angles, 3 * n, "attitude");
    auto matrix = new_array<float>({static_cast<py::ssize_t>(n), 3, 3});
    auto coef = new_array<float>({static_cast<py::ssize_t>(n), 10});
    float *m = matrix.mutable_data();
    float *c = coef.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::orientation(pos.data(), vel.data(), angles.data(), n, m, c);
    }
    return py::make_tuple(matrix, coef);
}

CArray<float> position(const CArray<float> &lat, const CArray<float> &lon, const CArray<float> &alt)
{
    const std::size_t n = static_cast<std::size_t>(lat.size());
    size_of(lon, n, "lon");
    size_of(alt, n, "alt");
    auto pos = new_array<float>({static_cast<py::ssize_t>(n), 3});
    float *p = pos.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::position(lat.data(), lon.data(), alt.data(), n, p);
    }
    return pos;
}

py::tuple view_angles(const CArray<float> &pos, const CArray<float> &lon, const CArray<float> &lat,
                      int workers)
{
    const std::size_t n = static_cast<std::size_t>(lon.size());
    size_of(pos, 3 * n, "pos");
    size_of(lat, n, "lat");
    auto zenith = new_array<float>({static_cast<py::ssize_t>(n)});
    auto azimuth = new_array<float>({static_cast<py::ssize_t>(n)});
    float *z = zenith.mutable_data();
    float *a = azimuth.mutable_data();
    const float *p = pos.data();
    const float *x = lon.data();
    const float *y = lat.data();
    {
        py::gil_scoped_release release;
        geonav_python::for_blocks(n, workers, kGrainPoints,
                                  [&](std::size_t first, std::size_t last) {
            geonav_python::view_angles(p + 3 * first, x + first, y + first, last - first,
                                       z + first, a + first);
        });
    }
    return py::make_tuple(zenith, azimuth);
}

template <typename T>
py::tuple sun_vector(const CArray<int> &year, const CArray<int> &day, const CArray<double> &sec,
                     bool inertial)
{
    const std::size_t n = static_cast<std::size_t>(year.size());
    size_of(day, n, "day");
    size_of(sec, n, "sec");
    auto unit = new_array<T>({static_cast<py::ssize_t>(n), 3});
    auto distance = new_array<T>({static_cast<py::ssize_t>(n)});
    T *u = unit.mutable_data();
    T *d = distance.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::sun_vector<T>(year.data(), day.data(), sec.data(), n, inertial, u, d);
    }
    return py::make_tuple(unit, distance);
}

py::tuple sun_angles(const CArray<int> &year, const CArray<int> &day, const CArray<float> &hours,
                     const CArray<float> &lon, const CArray<float> &lat, int workers)
{
    const std::size_t n = static_cast<std::size_t>(lon.size());
    size_of(year, n, "year");
    size_of(day, n, "day");
    size_of(hours, n, "hours");
    size_of(lat, n, "lat");
    auto zenith = new_array<float>({static_cast<py::ssize_t>(n)});
    auto azimuth = new_array<float>({static_cast<py::ssize_t>(n)});
    float *z = zenith.mutable_data();
    float *a = azimuth.mutable_data();
    const int *y = year.data();
    const int *d = day.data();
    const float *h = hours.data();
    const float *x = lon.data();
    const float *l = lat.data();
    {
        py::gil_scoped_release release;
        geonav_python::for_blocks(n, workers, kGrainPoints,
                                  [&](std::size_t first, std::size_t last) {
            geonav_python::sun_angles(y + first, d + first, h + first, x + first, l + first,
                                      last - first, z + first, a + first);
        });
    }
    return py::make_tuple(zenith, azimuth);
}

// The fast mode's solar angles, in double: year, day of year and UT seconds
// of day per point.
py::tuple fast_sun_angles(const CArray<int> &year, const CArray<int> &day,
                          const CArray<double> &sec, const CArray<double> &lon,
                          const CArray<double> &lat, int workers)
{
    require_fast_mode();
    const std::size_t n = static_cast<std::size_t>(lon.size());
    size_of(year, n, "year");
    size_of(day, n, "day");
    size_of(sec, n, "sec");
    size_of(lat, n, "lat");
    auto zenith = new_array<double>({static_cast<py::ssize_t>(n)});
    auto azimuth = new_array<double>({static_cast<py::ssize_t>(n)});
    double *z = zenith.mutable_data();
    double *a = azimuth.mutable_data();
    const int *y = year.data();
    const int *d = day.data();
    const double *t = sec.data();
    const double *x = lon.data();
    const double *l = lat.data();
    {
        py::gil_scoped_release release;
        geonav_python::for_blocks(n, workers, kGrainPoints,
                                  [&](std::size_t first, std::size_t last) {
            geonav_python::fast_sun_angles(y + first, d + first, t + first, x + first, l + first,
                                           last - first, z + first, a + first);
        });
    }
    return py::make_tuple(zenith, azimuth);
}

CArray<int> julian_day(const CArray<int> &year, const CArray<int> &month, const CArray<int> &day)
{
    const std::size_t n = static_cast<std::size_t>(year.size());
    size_of(month, n, "month");
    size_of(day, n, "day");
    auto jday = new_array<int>({static_cast<py::ssize_t>(n)});
    int *j = jday.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::julian_day(year.data(), month.data(), day.data(), n, j);
    }
    return jday;
}

py::tuple year_and_day(const CArray<int> &jday)
{
    const std::size_t n = static_cast<std::size_t>(jday.size());
    auto year = new_array<int>({static_cast<py::ssize_t>(n)});
    auto doy = new_array<int>({static_cast<py::ssize_t>(n)});
    int *y = year.mutable_data();
    int *d = doy.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::year_and_day(jday.data(), n, y, d);
    }
    return py::make_tuple(year, doy);
}

py::tuple calendar_date(const CArray<int> &jday)
{
    const std::size_t n = static_cast<std::size_t>(jday.size());
    auto year = new_array<int>({static_cast<py::ssize_t>(n)});
    auto month = new_array<int>({static_cast<py::ssize_t>(n)});
    auto day = new_array<int>({static_cast<py::ssize_t>(n)});
    int *y = year.mutable_data();
    int *m = month.mutable_data();
    int *d = day.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::calendar_date(jday.data(), n, y, m, d);
    }
    return py::make_tuple(year, month, day);
}

// The table of outputs, one tuple per output in order: name, field,
// standard_name, long_name, units, valid minimum, valid maximum, fill value,
// dtype, azimuth.
py::list location_outputs()
{
    py::list table;
    for (const geonav_frontend::OutputVariable &v : geonav_frontend::kLocationOutputs) {
        table.append(py::make_tuple(v.name, v.field, v.standard_name, v.long_name, v.units,
                                    v.valid_min, v.valid_max, v.fill_value, v.dtype, v.azimuth));
    }
    return table;
}

// The table of the terrain outputs (height, status), as location_outputs.
py::list terrain_outputs()
{
    py::list table;
    for (const geonav_frontend::OutputVariable &v : geonav_frontend::kTerrainOutputs) {
        table.append(py::make_tuple(v.name, v.field, v.standard_name, v.long_name, v.units,
                                    v.valid_min, v.valid_max, v.fill_value, v.dtype, v.azimuth));
    }
    return table;
}

// The terrain status values and their flag meanings, (value, meaning) each.
py::list terrain_status_flags()
{
    py::list flags;
    for (const geonav_frontend::StatusFlag &f : geonav_frontend::kTerrainStatusFlags) {
        flags.append(py::make_tuple(f.value, f.meaning));
    }
    return flags;
}

// Earth-fixed states (n x 3 each, km and km/s) of the demo orbit `offsets`
// seconds after its descending node, crossed at node_longitude degrees east.
py::tuple demo_orbit_states(const CArray<double> &offsets, double node_longitude)
{
    const std::size_t n = static_cast<std::size_t>(offsets.size());
    auto pos = new_array<double>({static_cast<py::ssize_t>(n), 3});
    auto vel = new_array<double>({static_cast<py::ssize_t>(n), 3});
    const double *t = offsets.data();
    double *p = pos.mutable_data();
    double *v = vel.mutable_data();
    const geonav_frontend::CircularOrbit orbit = geonav_frontend::demo_orbit(node_longitude);
    for (std::size_t i = 0; i < n; ++i) {
        const geonav_frontend::OrbitState state = orbit.at(t[i]);
        for (int k = 0; k < 3; ++k) {
            p[3 * i + k] = state.pos[k];
            v[3 * i + k] = state.vel[k];
        }
    }
    return py::make_tuple(pos, vel);
}

// View vectors (samples x 3) of the demo scanner.
CArray<float> demo_view_vectors(int samples)
{
    if (samples < 2) {
        throw std::invalid_argument("samples must be at least 2, got " + std::to_string(samples));
    }
    auto view = new_array<float>({static_cast<py::ssize_t>(samples), 3});
    float *out = view.mutable_data();
    for (int j = 0; j < samples; ++j) geonav_frontend::demo_view_vector(j, samples, out + 3 * j);
    return view;
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "Loops over the geonav C library; called by the geonav package, which converts "
              "and checks its arguments.";
    m.def("locate_with_sun", &locate_with_sun, py::arg("sun"), py::arg("pos"), py::arg("vel"),
          py::arg("attitude"), py::arg("view"), py::arg("view_per_line"), py::arg("workers") = 1);
    m.def("locate_with_time", &locate_with_time, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("pos"), py::arg("vel"), py::arg("attitude"), py::arg("view"),
          py::arg("view_per_line"), py::arg("workers") = 1);
    m.def("fast_locate_with_sun", &fast_locate_with_sun, py::arg("sun"), py::arg("pos"),
          py::arg("vel"), py::arg("attitude"), py::arg("view"), py::arg("view_per_line"),
          py::arg("workers") = 1);
    m.def("fast_locate_with_time", &fast_locate_with_time, py::arg("year"), py::arg("day"),
          py::arg("sec"), py::arg("pos"), py::arg("vel"), py::arg("attitude"), py::arg("view"),
          py::arg("view_per_line"), py::arg("workers") = 1);
    m.def("orientation", &orientation, py::arg("pos"), py::arg("vel"), py::arg("attitude"));
    m.def("position", &position, py::arg("lat"), py::arg("lon"), py::arg("alt"));
    m.def("view_angles", &view_angles, py::arg("pos"), py::arg("lon"), py::arg("lat"),
          py::arg("workers") = 1);
    m.def("sun_vector_float", &sun_vector<float>, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("inertial"));
    m.def("sun_vector_double", &sun_vector<double>, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("inertial"));
    m.def("sun_angles", &sun_angles, py::arg("year"), py::arg("day"), py::arg("hours"),
          py::arg("lon"), py::arg("lat"), py::arg("workers") = 1);
    m.def("fast_sun_angles", &fast_sun_angles, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("lon"), py::arg("lat"), py::arg("workers") = 1);
    m.def("fast_isa", &geonav_python::fast_isa);
    m.def("jd", &julian_day, py::arg("year"), py::arg("month"), py::arg("day"));
    m.def("jdate", &year_and_day, py::arg("jday"));
    m.def("jddate", &calendar_date, py::arg("jday"));
    m.def("location_outputs", &location_outputs);
    m.def("terrain_outputs", &terrain_outputs);
    m.def("terrain_status_flags", &terrain_status_flags);
    m.def("demo_orbit_states", &demo_orbit_states, py::arg("offsets"), py::arg("node_longitude"));
    m.def("demo_view_vectors", &demo_view_vectors, py::arg("samples"));
    m.def("demo_node_longitude", &geonav_frontend::demo_node_longitude, py::arg("year"),
          py::arg("day"), py::arg("seconds"));
    geonav_python::register_orbit(m);
    geonav_python::register_terrain(m);

    // The served calendar, Earth's GM, radius and rotation rate of geonav_constants.h, so that the package reads
    // each number from the one place the tool reads it from.
    m.attr("FIRST_SERVED_YEAR") = geonav::kFirstServedYear;
    m.attr("LAST_SERVED_YEAR") = geonav::kLastServedYear;
    m.attr("FIRST_SERVED_DAY_NUMBER") = geonav::kFirstServedDayNumber;
    m.attr("LAST_SERVED_DAY_NUMBER") = geonav::kLastServedDayNumber;
    m.attr("LAST_MONTH_DATE") =
        py::make_tuple(geonav::kLastMonthDateYear, geonav::kLastMonthDateMonth,
                       geonav::kLastMonthDateDay);
    m.attr("LAST_MONTH_DATE_DAY_NUMBER") = geonav::kLastMonthDateDayNumber;
    m.attr("EARTH_GRAVITATIONAL_CONSTANT") = geonav::kEarthGravitationalConstant;
    m.attr("EQUATORIAL_RADIUS") = geonav::kEquatorialRadius;
    m.attr("EARTH_ROTATION_RATE") = geonav::kEarthRotationRate;
}
