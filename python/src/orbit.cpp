// geonav._core's orbit-input functions: the C library's TEME conversion,
// ephemeris-table interpolation, mean sidereal time and cross-track views
// over whole arrays.
//
// As the rest of the module: C-ordered arrays of exactly the dtype named
// (the Python layer converts, broadcasts and checks), new arrays out, the
// loops run with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "kernels.h"

namespace py = pybind11;

namespace {

template <typename T> using CArray = py::array_t<T, py::array::c_style>;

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
py::tuple teme_to_ecef(const CArray<double> &utc_a, const CArray<double> &utc_b,
                       const CArray<double> &dut1, const CArray<double> &xp,
                       const CArray<double> &yp, const CArray<double> &r, const CArray<double> &v)
{
    const std::size_t n = static_cast<std::size_t>(utc_a.size());
    expect_size(static_cast<std::size_t>(utc_b.size()), n, "utc_b");
    expect_size(static_cast<std::size_t>(dut1.size()), n, "dut1");
    expect_size(static_cast<std::size_t>(xp.size()), n, "xp");
    expect_size(static_cast<std::size_t>(yp.size()), n, "yp");
    expect_size(static_cast<std::size_t>(r.size()), 3 * n, "r_teme");
    expect_size(static_cast<std::size_t>(v.size()), 3 * n, "v_teme");
    CArray<double> r_out({static_cast<py::ssize_t>(n), py::ssize_t{3}});
    CArray<double> v_out({static_cast<py::ssize_t>(n), py::ssize_t{3}});
    const double *a = utc_a.data(), *b = utc_b.data(), *d = dut1.data(), *x = xp.data(),
                 *y = yp.data(), *rin = r.data(), *vin = v.data();
    double *rw = r_out.mutable_data(), *vw = v_out.mutable_data();
    {
        py::gil_scoped_release release;
        for (std::size_t k = 0; k < n; ++k) {
            nav_teme_to_ecef(a[k], b[k], d[k], x[k], y[k], rin + 3 * k, vin + 3 * k, rw + 3 * k,
                             vw + 3 * k);
        }
    }
    return py::make_tuple(r_out, v_out);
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
CArray<double> mean_sidereal_time(const CArray<double> &ut1_a, const CArray<double> &ut1_b)
{
    const std::size_t n = static_cast<std::size_t>(ut1_a.size());
    expect_size(static_cast<std::size_t>(ut1_b.size()), n, "ut1_b");
    CArray<double> out({static_cast<py::ssize_t>(n)});
    const double *a = ut1_a.data(), *b = ut1_b.data();
    double *g = out.mutable_data();
    {
        py::gil_scoped_release release;
        for (std::size_t k = 0; k < n; ++k) {
            g[k] = gmst1982(a[k], b[k]);
        }
    }
    return out;
}

// nav_cross_track_views: n scan angles (degrees) and one along-track tilt
// (degrees) in, n x 3 float views out.
CArray<float> cross_track_views(const CArray<float> &scan_angle, float along_track)
{
    const std::size_t n = static_cast<std::size_t>(scan_angle.size());
    const int count = as_int(n, "scan_angles");
    CArray<float> out({static_cast<py::ssize_t>(n), py::ssize_t{3}});
    auto *view = reinterpret_cast<float(*)[3]>(out.mutable_data());
    const float *s = scan_angle.data();
    {
        py::gil_scoped_release release;
        nav_cross_track_views(s, count, along_track, view);
    }
    return out;
}

}  // namespace

void geonav_python::register_orbit(py::module_ &m)
{
    m.def("teme_to_ecef", &teme_to_ecef, py::arg("utc_a"), py::arg("utc_b"), py::arg("dut1"),
          py::arg("xp"), py::arg("yp"), py::arg("r_teme"), py::arg("v_teme"));
    m.def("interpolate", &interpolate, py::arg("hermite"), py::arg("table_t"), py::arg("pos"),
          py::arg("vel"), py::arg("t"));
    m.def("gmst1982", &mean_sidereal_time, py::arg("ut1_a"), py::arg("ut1_b"));
    m.def("cross_track_views", &cross_track_views, py::arg("scan_angle"), py::arg("along_track"));
    m.attr("TABLE_OK") = static_cast<int>(NAV_TABLE_OK);
    m.attr("TABLE_OUTSIDE") = static_cast<int>(NAV_TABLE_OUTSIDE);
    m.attr("TABLE_NOT_INCREASING") = static_cast<int>(NAV_TABLE_NOT_INCREASING);
    m.attr("TABLE_TOO_FEW_POINTS") = static_cast<int>(NAV_TABLE_TOO_FEW_POINTS);
    m.attr("LAGRANGE_POINTS") = static_cast<int>(NAV_LAGRANGE_POINTS);
}
