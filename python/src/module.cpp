// geonav._core: the compiled half of the Python package.
//
// Every function takes C-ordered arrays of exactly the dtype it names (the
// Python layer converts, broadcasts and checks shapes before calling) and
// returns new arrays; a geolocation returns its six outputs stacked in one
// array (output x line x sample), which the Python layer splits into views.
// Every azimuth leaves here turned to 0 <= azimuth < 360 (stored_azimuth of
// the front-end layer), and is NaN wherever its zenith is: the Python layer
// does not touch the values.  The outputs are allocated with the interpreter
// lock held; the loops run with it released, so that many Python threads, or
// dask's threaded scheduler, geolocate at once.  `workers` splits a call's
// elements (its lines, for a geolocation) into contiguous blocks run on that
// many threads of its own (binding.h); every element's result is the same
// for any number.  The fast_ functions are the fast mode (double precision,
// fastmath/).  Nothing here is per-element Python code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding.h"
#include "fast_kernels.h"
#include "frames.h"
#include "geonav_constants.h"
#include "geonav_frontend/demo_scene.h"
#include "inverse.h"
#include "kept_buffer.h"
#include "kernels.h"
#include "line_arrays.h"
#include "terrain.h"

namespace py = pybind11;

// The ancillary-file functions (ancillary.cpp).
namespace geonav_python {
void register_ancillary(pybind11::module_ &m);
}

namespace {

using geonav_python::CArray;
using geonav_python::In;
using geonav_python::Out;
using geonav_python::points;
using geonav_python::ScanLines;
using geonav_python::Shape;
using geonav_python::size_of;

// The fast functions check, with the interpreter lock held, that the module
// has the fast mode, so that nothing throws on a thread of their own.
void require_fast_mode()
{
    if (geonav_python::fast_isa().empty()) {
        throw std::runtime_error("the fast mode (exact=False) is not built into this geonav: "
                                 "it needs SLEEF (Debian's libsleef-dev) on x86-64");
    }
}

// The stacked outputs of a geolocation, kOutputCount x lines x samples in the
// order of the table of outputs, and where output v of line `first` starts.
template <typename T> struct Stacked {
    CArray<T> array;
    std::array<T *, geonav_frontend::kOutputCount> out;

    // In a kept buffer (kept_buffer.h): a granule's outputs are not zeroed page by page.
    explicit Stacked(const ScanLines<T> &scan)
        : array(geonav_python::output_array<T>(std::vector<py::ssize_t>{
              geonav_frontend::kOutputCount, static_cast<py::ssize_t>(scan.lines),
              static_cast<py::ssize_t>(scan.samples)}))
    {
        T *data = array.mutable_data();
        for (std::size_t v = 0; v < out.size(); ++v) out[v] = data + v * scan.offset(scan.lines);
    }
    std::array<T *, geonav_frontend::kOutputCount> from(std::size_t offset) const
    {
        std::array<T *, geonav_frontend::kOutputCount> part;
        for (std::size_t v = 0; v < part.size(); ++v) part[v] = out[v] + offset;
        return part;
    }
};

// A geolocation from one Sun vector per line, its lines shared among the threads asked: the
// exact routines in float or the fast ones in double, as `kernel` is.
template <typename ViewsT, typename T, typename Kernel>
CArray<T> locate_lines_with_sun(Kernel kernel, const CArray<T> &sun, const CArray<T> &pos,
                                const CArray<T> &vel, const CArray<T> &angles,
                                const CArray<T> &view, bool per_line, const py::object &workers)
{
    const int threads = geonav_python::worker_count(workers);
    const ScanLines<T> scan(pos, vel, angles, view, per_line);
    size_of(sun, 3 * scan.lines, "sun");
    const Stacked<T> outputs(scan);
    const T *s = sun.data(), *p = pos.data(), *v = vel.data(), *r = angles.data();
    scan.run(threads, [&](std::size_t first, std::size_t count) {
        kernel(s + 3 * first, p + 3 * first, v + 3 * first, r + 3 * first,
               ViewsT{scan.views_from(first), per_line}, count, scan.samples,
               outputs.from(scan.offset(first)));
    });
    return outputs.array;
}

// The same from the UT time of each line (year, day of year, seconds of day).
template <typename ViewsT, typename T, typename Kernel>
CArray<T> locate_lines_with_time(Kernel kernel, const CArray<int> &year, const CArray<int> &day,
                                 const CArray<double> &sec, const CArray<T> &pos,
                                 const CArray<T> &vel, const CArray<T> &angles,
                                 const CArray<T> &view, bool per_line, const py::object &workers)
{
    const int threads = geonav_python::worker_count(workers);
    const ScanLines<T> scan(pos, vel, angles, view, per_line);
    size_of(year, scan.lines, "year");
    size_of(day, scan.lines, "day");
    size_of(sec, scan.lines, "sec");
    const Stacked<T> outputs(scan);
    const int *y = year.data(), *d = day.data();
    const double *t = sec.data();
    const T *p = pos.data(), *v = vel.data(), *r = angles.data();
    scan.run(threads, [&](std::size_t first, std::size_t count) {
        kernel(y + first, d + first, t + first, p + 3 * first, v + 3 * first, r + 3 * first,
               ViewsT{scan.views_from(first), per_line}, count, scan.samples,
               outputs.from(scan.offset(first)));
    });
    return outputs.array;
}

CArray<float> locate_with_sun(const CArray<float> &sun, const CArray<float> &pos,
                              const CArray<float> &vel, const CArray<float> &angles,
                              const CArray<float> &view, bool per_line, const py::object &workers)
{
    auto kernel = [](auto &&...args) { geonav_python::locate_with_sun(args...); };
    return locate_lines_with_sun<geonav_python::Views>(kernel, sun, pos, vel, angles, view,
                                                       per_line, workers);
}

CArray<float> locate_with_time(const CArray<int> &year, const CArray<int> &day,
                               const CArray<double> &sec, const CArray<float> &pos,
                               const CArray<float> &vel, const CArray<float> &angles,
                               const CArray<float> &view, bool per_line,
                               const py::object &workers)
{
    auto kernel = [](auto &&...args) { geonav_python::locate_with_time(args...); };
    return locate_lines_with_time<geonav_python::Views>(kernel, year, day, sec, pos, vel, angles,
                                                        view, per_line, workers);
}

CArray<double> fast_locate_with_sun(const CArray<double> &sun, const CArray<double> &pos,
                                    const CArray<double> &vel, const CArray<double> &angles,
                                    const CArray<double> &view, bool per_line,
                                    const py::object &workers)
{
    require_fast_mode();
    auto kernel = [](auto &&...args) { geonav_python::fast_locate_with_sun(args...); };
    return locate_lines_with_sun<geonav_python::FastViews>(kernel, sun, pos, vel, angles, view,
                                                           per_line, workers);
}

CArray<double> fast_locate_with_time(const CArray<int> &year, const CArray<int> &day,
                                     const CArray<double> &sec, const CArray<double> &pos,
                                     const CArray<double> &vel, const CArray<double> &angles,
                                     const CArray<double> &view, bool per_line,
                                     const py::object &workers)
{
    require_fast_mode();
    auto kernel = [](auto &&...args) { geonav_python::fast_locate_with_time(args...); };
    return locate_lines_with_time<geonav_python::FastViews>(kernel, year, day, sec, pos, vel,
                                                            angles, view, per_line, workers);
}

// Unit Sun vectors (n x 3) and distances of one frame, in float or double.
template <typename T, bool kInertial>
void sun_vector_of(const int *year, const int *day, const double *sec, std::size_t n, T *unit,
                   T *distance)
{
    geonav_python::sun_vector<T>(year, day, sec, n, kInertial, unit, distance);
}

template <typename T>
py::object sun_vector(const CArray<int> &year, const CArray<int> &day, const CArray<double> &sec,
                      bool inertial, const py::object &workers)
{
    const In<int, int, double> in{{"year", "day", "sec"}, {1, 1, 1}};
    const Out<T, T> out{{Shape{3}, Shape{}}};
    if (inertial) return points(in, out, sun_vector_of<T, true>)(year, day, sec, workers);
    return points(in, out, sun_vector_of<T, false>)(year, day, sec, workers);
}

// The fast solar angles as a per-element loop (the mode is checked before the call).
void fast_sun_angles_loop(const int *year, const int *day, const double *sec,
                             const double *lon, const double *lat, std::size_t n, double *zenith,
                             double *azimuth)
{
    geonav_python::fast_sun_angles(year, day, sec, lon, lat, n, zenith, azimuth);
}

// The table of outputs, one tuple per output in order: name, field,
// standard_name, long_name, units, valid minimum, valid maximum, fill value,
// dtype, azimuth.
template <typename Table> py::list output_table(const Table &table)
{
    py::list rows;
    for (const geonav_frontend::OutputVariable &v : table) {
        rows.append(py::make_tuple(v.name, v.field, v.standard_name, v.long_name, v.units,
                                   v.valid_min, v.valid_max, v.fill_value, v.dtype, v.azimuth));
    }
    return rows;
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
py::object demo_orbit_states(const CArray<double> &offsets, double node_longitude)
{
    const geonav_frontend::CircularOrbit orbit = geonav_frontend::demo_orbit(node_longitude);
    auto states = [&orbit](const double *t, std::size_t n, double *pos, double *vel) {
        for (std::size_t i = 0; i < n; ++i) {
            const geonav_frontend::OrbitState state = orbit.at(t[i]);
            for (int k = 0; k < 3; ++k) {
                pos[3 * i + k] = state.pos[k];
                vel[3 * i + k] = state.vel[k];
            }
        }
    };
    return points(In<double>{{"offsets"}, {1}}, Out<double, double>{{Shape{3}, Shape{3}}},
                  states)(offsets, py::int_(1));
}

// View vectors (samples x 3) of the demo scanner.
CArray<float> demo_view_vectors(int samples)
{
    if (samples < 2) {
        throw std::invalid_argument("samples must be at least 2, got " + std::to_string(samples));
    }
    CArray<float> view(std::vector<py::ssize_t>{samples, 3});
    float *out = view.mutable_data();
    for (int j = 0; j < samples; ++j) geonav_frontend::demo_view_vector(j, samples, out + 3 * j);
    return view;
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "Loops over the geonav C library; called by the geonav package, which converts "
              "and checks its arguments.";
    m.def(
        "set_kept_memory",
        [](std::size_t megabytes) { geonav_python::kept::set_largest_kept(megabytes << 20); },
        py::arg("megabytes"));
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
    m.def("orientation",
          points(In<float, float, float>{{"pos", "vel", "attitude"}, {3, 3, 3}},
                 Out<float, float>{{Shape{3, 3}, Shape{10}}}, geonav_python::orientation),
          py::arg("pos"), py::arg("vel"), py::arg("attitude"), py::arg("workers") = 1);
    m.def("position",
          points(In<float, float, float>{{"lat", "lon", "alt"}, {1, 1, 1}},
                 Out<float>{{Shape{3}}}, geonav_python::position),
          py::arg("lat"), py::arg("lon"), py::arg("alt"), py::arg("workers") = 1);
    m.def("view_angles",
          points(In<float, float, float>{{"pos", "lon", "lat"}, {3, 1, 1}},
                 Out<float, float>{{Shape{}, Shape{}}}, geonav_python::view_angles),
          py::arg("pos"), py::arg("lon"), py::arg("lat"), py::arg("workers") = 1);
    m.def("sun_vector_float", &sun_vector<float>, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("inertial"), py::arg("workers") = 1);
    m.def("sun_vector_double", &sun_vector<double>, py::arg("year"), py::arg("day"),
          py::arg("sec"), py::arg("inertial"), py::arg("workers") = 1);
    m.def("sun_angles",
          points(In<int, int, float, float, float>{{"year", "day", "hours", "lon", "lat"},
                                                   {1, 1, 1, 1, 1}},
                 Out<float, float>{{Shape{}, Shape{}}}, geonav_python::sun_angles),
          py::arg("year"), py::arg("day"), py::arg("hours"), py::arg("lon"), py::arg("lat"),
          py::arg("workers") = 1);
    auto fast_sun_angles =
        points(In<int, int, double, double, double>{{"year", "day", "sec", "lon", "lat"},
                                                    {1, 1, 1, 1, 1}},
               Out<double, double>{{Shape{}, Shape{}}}, fast_sun_angles_loop);
    m.def(
        "fast_sun_angles",
        [fast_sun_angles](const CArray<int> &year, const CArray<int> &day,
                          const CArray<double> &sec, const CArray<double> &lon,
                          const CArray<double> &lat, const py::object &workers) {
            require_fast_mode();
            return fast_sun_angles(year, day, sec, lon, lat, workers);
        },
        py::arg("year"), py::arg("day"), py::arg("sec"), py::arg("lon"), py::arg("lat"),
        py::arg("workers") = 1);
    m.def("fast_isa", &geonav_python::fast_isa);
    m.def("jd",
          points(In<int, int, int>{{"year", "month", "day"}, {1, 1, 1}}, Out<int>{{Shape{}}},
                 geonav_python::julian_day),
          py::arg("year"), py::arg("month"), py::arg("day"), py::arg("workers") = 1);
    m.def("jdate",
          points(In<int>{{"jday"}, {1}}, Out<int, int>{{Shape{}, Shape{}}},
                 geonav_python::year_and_day),
          py::arg("jday"), py::arg("workers") = 1);
    m.def("jddate",
          points(In<int>{{"jday"}, {1}}, Out<int, int, int>{{Shape{}, Shape{}, Shape{}}},
                 geonav_python::calendar_date),
          py::arg("jday"), py::arg("workers") = 1);
    m.def("location_outputs", [] { return output_table(geonav_frontend::kLocationOutputs); });
    m.def("terrain_outputs", [] { return output_table(geonav_frontend::kTerrainOutputs); });
    m.def("terrain_status_flags", &terrain_status_flags);
    m.def("demo_orbit_states", &demo_orbit_states, py::arg("offsets"), py::arg("node_longitude"));
    m.def("demo_view_vectors", &demo_view_vectors, py::arg("samples"));
    m.def("demo_node_longitude", &geonav_frontend::demo_node_longitude, py::arg("year"),
          py::arg("day"), py::arg("seconds"));
    geonav_python::register_orbit(m);
    geonav_python::register_geodetic(m);
    geonav_python::register_sgp4(m);
    geonav_python::register_solar(m);
    geonav_python::register_terrain(m);
    geonav_python::register_frames(m);
    geonav_python::register_inverse(m);
    geonav_python::register_ancillary(m);

    // The served calendar, Earth's GM, radius and rotation rate, and the
    // Earth-orientation limits of geonav_constants.h, so that the package
    // reads each number from the one place the tool reads it from.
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
    m.attr("LARGEST_DUT1") = geonav::kLargestDut1;
    m.attr("LARGEST_POLAR_MOTION") = geonav::kLargestPolarMotion;

    // The ranges of the inputs every front end accepts (geonav_constants.h), which the
    // package's routines refuse beyond as the tool does.
    m.attr("LOWEST_LONGITUDE") = geonav::kLowestLongitude;
    m.attr("HIGHEST_LONGITUDE") = geonav::kHighestLongitude;
    m.attr("LARGEST_LATITUDE") = geonav::kLargestLatitude;
    m.attr("LARGEST_DISTANCE") = geonav::kLargestDistanceKm;
    m.attr("LARGEST_SPEED") = geonav::kLargestSpeed;
}
