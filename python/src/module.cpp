// geonav._core: the compiled half of the Python package.
//
// Every function takes C-ordered arrays of exactly the dtype it names (the
// Python layer converts, broadcasts and checks shapes before calling) and
// returns new arrays.  The outputs are allocated with the interpreter lock
// held; the loops run with it released, so that many Python threads, or
// dask's threaded scheduler, geolocate at once.  Nothing here is per-element
// Python code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "geonav_frontend/demo_scene.h"
#include "kernels.h"
#include "terrain.h"

namespace py = pybind11;

namespace {

template <typename T> using CArray = py::array_t<T, py::array::c_style>;

// Number of elements, and the check that an array has the size the caller
// promises (the Python layer guarantees it; a mistake there must not become
// a read past the end).
template <typename T>
std::size_t size_of(const CArray<T> &a, std::size_t expected, const char *name)
{
    const auto size = static_cast<std::size_t>(a.size());
    if (size != expected) {
        throw std::invalid_argument(std::string(name) + ": expected " + std::to_string(expected) +
                                    " elements, got " + std::to_string(size));
    }
    return size;
}

template <typename T> CArray<T> new_array(std::vector<py::ssize_t> shape)
{
    return CArray<T>(shape);
}

// The outputs of a geolocation as a tuple, in the order of the table of outputs.
py::tuple locate_outputs(std::vector<CArray<float>> &outs)
{
    py::tuple result(outs.size());
    for (std::size_t v = 0; v < outs.size(); ++v) result[v] = outs[v];
    return result;
}

struct LocateArrays {
    std::size_t lines;
    int samples;
    geonav_python::Views views;
    std::vector<CArray<float>> outs;
    geonav_frontend::LocationOut out;
};

// Checks the state arrays (lines x 3 each) and the views (samples x 3, or
// lines x samples x 3), and allocates one output per row of the table.
LocateArrays prepare_locate(const CArray<float> &pos, const CArray<float> &vel,
                            const CArray<float> &angles, const CArray<float> &view, bool per_line)
{
    if (pos.ndim() != 2 || pos.shape(1) != 3) {
        throw std::invalid_argument("pos: expected shape (lines, 3)");
    }
    LocateArrays a;
    a.lines = static_cast<std::size_t>(pos.shape(0));
    size_of(vel, 3 * a.lines, "vel");
    size_of(angles, 3 * a.lines, "attitude");
    if (view.ndim() != 2 || view.shape(1) != 3) {
        throw std::invalid_argument("view: expected shape (samples or lines x samples, 3)");
    }
    const auto rows = static_cast<std::size_t>(view.shape(0));
    const std::size_t samples = per_line ? (a.lines == 0 ? 0 : rows / a.lines) : rows;
    if (per_line && samples * a.lines != rows) {
        throw std::invalid_argument("view: rows are not a whole number per line");
    }
    if (samples > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("view: too many samples per line");
    }
    a.samples = static_cast<int>(samples);
    a.views = {view.data(), per_line};
    for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
        a.outs.push_back(new_array<float>(
            {static_cast<py::ssize_t>(a.lines), static_cast<py::ssize_t>(samples)}));
        a.out[v] = a.outs[v].mutable_data();
    }
    return a;
}

py::tuple locate_with_sun(const CArray<float> &sun, const CArray<float> &pos,
                          const CArray<float> &vel, const CArray<float> &angles,
                          const CArray<float> &view, bool per_line)
{
    LocateArrays a = prepare_locate(pos, vel, angles, view, per_line);
    size_of(sun, 3 * a.lines, "sun");
    {
        py::gil_scoped_release release;
        geonav_python::locate_with_sun(sun.data(), pos.data(), vel.data(), angles.data(), a.views,
                                       a.lines, a.samples, a.out);
    }
    return locate_outputs(a.outs);
}

py::tuple locate_with_time(const CArray<int> &year, const CArray<int> &day,
                           const CArray<double> &sec, const CArray<float> &pos,
                           const CArray<float> &vel, const CArray<float> &angles,
                           const CArray<float> &view, bool per_line)
{
    LocateArrays a = prepare_locate(pos, vel, angles, view, per_line);
    size_of(year, a.lines, "year");
    size_of(day, a.lines, "day");
    size_of(sec, a.lines, "sec");
    {
        py::gil_scoped_release release;
        geonav_python::locate_with_time(year.data(), day.data(), sec.data(), pos.data(), vel.data(),
                                        angles.data(), a.views, a.lines, a.samples, a.out);
    }
    return locate_outputs(a.outs);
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

py::tuple view_angles(const CArray<float> &pos, const CArray<float> &lon, const CArray<float> &lat)
{
    const std::size_t n = static_cast<std::size_t>(lon.size());
    size_of(pos, 3 * n, "pos");
    size_of(lat, n, "lat");
    auto zenith = new_array<float>({static_cast<py::ssize_t>(n)});
    auto azimuth = new_array<float>({static_cast<py::ssize_t>(n)});
    float *z = zenith.mutable_data();
    float *a = azimuth.mutable_data();
    {
        py::gil_scoped_release release;
        geonav_python::view_angles(pos.data(), lon.data(), lat.data(), n, z, a);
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
                     const CArray<float> &lon, const CArray<float> &lat)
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
    {
        py::gil_scoped_release release;
        geonav_python::sun_angles(year.data(), day.data(), hours.data(), lon.data(), lat.data(), n,
                                  z, a);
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
          py::arg("attitude"), py::arg("view"), py::arg("view_per_line"));
    m.def("locate_with_time", &locate_with_time, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("pos"), py::arg("vel"), py::arg("attitude"), py::arg("view"),
          py::arg("view_per_line"));
    m.def("orientation", &orientation, py::arg("pos"), py::arg("vel"), py::arg("attitude"));
    m.def("position", &position, py::arg("lat"), py::arg("lon"), py::arg("alt"));
    m.def("view_angles", &view_angles, py::arg("pos"), py::arg("lon"), py::arg("lat"));
    m.def("sun_vector_float", &sun_vector<float>, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("inertial"));
    m.def("sun_vector_double", &sun_vector<double>, py::arg("year"), py::arg("day"), py::arg("sec"),
          py::arg("inertial"));
    m.def("sun_angles", &sun_angles, py::arg("year"), py::arg("day"), py::arg("hours"),
          py::arg("lon"), py::arg("lat"));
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
}
