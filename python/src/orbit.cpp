// geonav._core's orbit-input functions: the C library's TEME conversion,
// ephemeris-table interpolation, mean sidereal time and cross-track views
// over whole arrays.
//
// As the rest of the module: C-ordered arrays of exactly the dtype named
// (the Python layer converts, broadcasts and checks), new arrays out, the
// loops run with the interpreter lock released (the per-element ones bound
// with binding.h's points).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "binding.h"
#include "kernels.h"

namespace py = pybind11;

namespace {

using geonav_python::CArray;

void expect_size(std::size_t size, std::size_t expected, const char *name)
{
    if (size != expected) {
        throw std::invalid_argument(std::string(name) + ": expected " + std::to_string(expected) +
                                    " elements, got " + std::to_string(size));
    }
}

int as_int(std::size_t n, const char *name)
{
    if (n > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument(std::string(name) + ": more than INT_MAX rows");
    }
    return static_cast<int>(n);
}

// TEME to Earth-fixed per element: n times as two-part UTC Julian dates,
// n UT1 - UTC (s), x_p and y_p (arc seconds), n x 3 positions (km) and
// velocities (km/s) in; n x 3 Earth-fixed positions and Earth-relative
// velocities out.
void teme_to_ecef(const double *utc_a, const double *utc_b, const double *dut1, const double *xp,
                  const double *yp, const double *r, const double *v, std::size_t n,
                  double *r_out, double *v_out)
{
    for (std::size_t k = 0; k < n; ++k) {
        nav_teme_to_ecef(utc_a[k], utc_b[k], dut1[k], xp[k], yp[k], r + 3 * k, v + 3 * k,
                         r_out + 3 * k, v_out + 3 * k);
    }
}

// Interpolation of a table (n times, n x 3 positions, and for Hermite n x 3
// velocities) at m times: (status, m x 3 positions, m x 3 velocities), the
// status being the library's nav_table_status; on an error the two arrays
// hold nothing meaningful and the caller raises.
py::tuple interpolate(bool hermite, const CArray<double> &table_t, const CArray<double> &pos,
                      const py::object &vel, const CArray<double> &t)
{
    const std::size_t n = static_cast<std::size_t>(table_t.size());
    const std::size_t m = static_cast<std::size_t>(t.size());
    expect_size(static_cast<std::size_t>(pos.size()), 3 * n, "pos");
    CArray<double> table_vel;
    if (hermite) {
        table_vel = vel.cast<CArray<double>>();
        expect_size(static_cast<std::size_t>(table_vel.size()), 3 * n, "vel");
    }
    CArray<double> pos_out({static_cast<py::ssize_t>(m), py::ssize_t{3}});
    CArray<double> vel_out({static_cast<py::ssize_t>(m), py::ssize_t{3}});
    const int rows = as_int(n, "table_times");
    const int count = as_int(m, "times");
    auto *p = reinterpret_cast<double(*)[3]>(pos_out.mutable_data());
    auto *w = reinterpret_cast<double(*)[3]>(vel_out.mutable_data());
    const auto *tp = reinterpret_cast<const double(*)[3]>(pos.data());
    int status = NAV_TABLE_OK;
    {
        py::gil_scoped_release release;
        if (hermite) {
            const auto *tv = reinterpret_cast<const double(*)[3]>(table_vel.data());
            status = nav_interpolate_hermite(table_t.data(), tp, tv, rows, t.data(), count, p, w);
        } else {
            status = nav_interpolate_lagrange(table_t.data(), tp, rows, t.data(), count, p, w);
        }
    }
    return py::make_tuple(status, pos_out, vel_out);
}

// gmst1982 per element, degrees.
void mean_sidereal_time(const double *ut1_a, const double *ut1_b, std::size_t n, double *gmst)
{
    for (std::size_t k = 0; k < n; ++k) gmst[k] = gmst1982(ut1_a[k], ut1_b[k]);
}

// nav_cross_track_views: n scan angles (degrees) and one along-track tilt
// (degrees) in, n x 3 float views out.
py::object cross_track_views(const CArray<float> &scan_angle, float along_track)
{
    as_int(static_cast<std::size_t>(scan_angle.size()), "scan_angles");
    auto views = [along_track](const float *angles, std::size_t n, float *out) {
        nav_cross_track_views(angles, static_cast<int>(n), along_track,
                              reinterpret_cast<float(*)[3]>(out));
    };
    return geonav_python::points(geonav_python::In<float>{{"scan_angle"}, {1}},
                                 geonav_python::Out<float>{{geonav_python::Shape{3}}},
                                 views)(scan_angle, py::int_(1));
}

}  // namespace

void geonav_python::register_orbit(py::module_ &m)
{
    using geonav_python::In;
    using geonav_python::Out;
    using geonav_python::Shape;
    m.def("teme_to_ecef",
          geonav_python::points(
              In<double, double, double, double, double, double, double>{
                  {"utc_a", "utc_b", "dut1", "xp", "yp", "r_teme", "v_teme"},
                  {1, 1, 1, 1, 1, 3, 3}},
              Out<double, double>{{Shape{3}, Shape{3}}}, teme_to_ecef),
          py::arg("utc_a"), py::arg("utc_b"), py::arg("dut1"), py::arg("xp"), py::arg("yp"),
          py::arg("r_teme"), py::arg("v_teme"), py::arg("workers") = 1);
    m.def("interpolate", &interpolate, py::arg("hermite"), py::arg("table_t"), py::arg("pos"),
          py::arg("vel"), py::arg("t"));
    m.def("gmst1982",
          geonav_python::points(In<double, double>{{"ut1_a", "ut1_b"}, {1, 1}},
                                Out<double>{{Shape{}}}, mean_sidereal_time),
          py::arg("ut1_a"), py::arg("ut1_b"), py::arg("workers") = 1);
    m.def("cross_track_views", &cross_track_views, py::arg("scan_angle"), py::arg("along_track"));
    m.attr("TABLE_OK") = static_cast<int>(NAV_TABLE_OK);
    m.attr("TABLE_OUTSIDE") = static_cast<int>(NAV_TABLE_OUTSIDE);
    m.attr("TABLE_NOT_INCREASING") = static_cast<int>(NAV_TABLE_NOT_INCREASING);
    m.attr("TABLE_TOO_FEW_POINTS") = static_cast<int>(NAV_TABLE_TOO_FEW_POINTS);
    m.attr("LAGRANGE_POINTS") = static_cast<int>(NAV_LAGRANGE_POINTS);
}
