// geonav._core's time-scale, Earth-orientation, inertial-frame and attitude
// functions: the C library's routines over whole arrays, and the geolocation
// of scan lines whose orientation is already made (from quaternions).
//
// As the rest of the module: C-ordered arrays of exactly the dtype named (the
// Python layer converts, broadcasts and checks), new arrays out, the loops
// run with the interpreter lock released.  A routine that can refuse an
// element gives a status per element (or one per call, for a table), and the
// Python layer words it.
//
// The frame rotations share the precession-nutation model's evaluations as
// nav_frame_rotations does, but on knots fixed in time: each instant is
// converted together with the start of its cell of kCellSeconds on the UTC
// day, so that the knots an instant is interpolated between depend on the
// instant alone, never on the other instants of the call.  A dask block,
// a chunk or a single call therefore give every instant the same bits.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binding.h"
#include "frames.h"
#include "geonav.h"
#include "geonav_frontend/locate.h"
#include "geonav_frontend/sun.h"
#include "geonav_frontend/utc_day.h"
#include "line_arrays.h"

namespace py = pybind11;

namespace {

using geonav_python::CArray;
using geonav_python::In;
using geonav_python::Out;
using geonav_python::points;
using geonav_python::Shape;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The width of a knot cell, seconds: half of NAV_FRAME_KNOT_SECONDS, so that an
// instant stays within the knot span from its cell's start even across a leap
// second; a whole number of cells in a day.
constexpr double kCellSeconds = NAV_FRAME_KNOT_SECONDS / 2.0;
constexpr double kCellsPerDay = 86400.0 / kCellSeconds;

std::size_t count_of(const py::ssize_t size, std::size_t width, const char *name)
{
    const auto values = static_cast<std::size_t>(size);
    if (values % width != 0) {
        throw std::invalid_argument(std::string(name) + ": expected a multiple of " +
                                    std::to_string(width) + " elements, got " +
                                    std::to_string(values));
    }
    return values / width;
}

void expect(std::size_t size, std::size_t expected, const char *name)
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

// The EOP rows (n x 5: dut1, xp, yp, dx, dy) as the library's structures.
std::vector<geonav_eop> eop_rows(const double *values, std::size_t n)
{
    std::vector<geonav_eop> rows(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double *v = values + 5 * k;
        rows[k] = geonav_eop{v[0], v[1], v[2], v[3], v[4]};
    }
    return rows;
}

// What the frame routines answer for one UTC instant: the worst of its
// conversions to TT and (but for TEME, which takes UT1 as UTC + dut1) to UT1.
int instant_status(int frame, double a, double b, double dut1)
{
    if (frame < NAV_FRAME_GCRS || frame > NAV_FRAME_TEME) return NAV_TIME_BAD_SCALE;
    double x, y;
    const int tt = nav_time_convert(NAV_TIME_UTC, NAV_TIME_TT, a, b, 0.0, &x, &y);
    if (tt < 0 || frame == NAV_FRAME_TEME) return tt;
    const int ut1 = nav_time_convert(NAV_TIME_UTC, NAV_TIME_UT1, a, b, dut1, &x, &y);
    if (ut1 < 0) return ut1;
    return std::max(tt, ut1);
}

// The rotations of n UTC instants into the Earth-fixed frame, each from the knots
// of its own cell (see the top of this file).  status[k] is the instant's
// nav_time_status; a refused instant's rotation is NaN.
void cell_rotations(int frame, const double *utc_a, const double *utc_b,
                    const geonav_eop *eop, std::size_t n, int *status,
                    geonav_frame_rotation *rot)
{
    struct Item {
        double cell_a, cell_b;
        std::size_t k;
    };
    std::vector<Item> items;
    items.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double a = utc_a[k], b = utc_b[k];
        const double cell = std::floor(b * kCellsPerDay) / kCellsPerDay;
        status[k] = instant_status(frame, a, b, eop[k].dut1);
        if (status[k] < 0 || !std::isfinite(cell)) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) rot[k].m[i][j] = rot[k].m_dot[i][j] = kNaN;
            }
            continue;
        }
        items.push_back({a, cell, k});
    }
    std::sort(items.begin(), items.end(), [](const Item &x, const Item &y) {
        return x.cell_a < y.cell_a || (x.cell_a == y.cell_a && x.cell_b < y.cell_b);
    });
    std::vector<double> a, b;
    std::vector<geonav_eop> e;
    std::vector<geonav_frame_rotation> r;
    for (std::size_t first = 0; first < items.size();) {
        std::size_t last = first;
        while (last < items.size() && items[last].cell_a == items[first].cell_a &&
               items[last].cell_b == items[first].cell_b) {
            ++last;
        }
        // The cell's start first, then its instants: all of them within the knots it starts.
        a.assign(1, items[first].cell_a);
        b.assign(1, items[first].cell_b);
        e.assign(1, geonav_eop{0.0, 0.0, 0.0, 0.0, 0.0});
        for (std::size_t i = first; i < last; ++i) {
            a.push_back(utc_a[items[i].k]);
            b.push_back(utc_b[items[i].k]);
            e.push_back(eop[items[i].k]);
        }
        r.resize(a.size());
        const int cell_status =
            nav_frame_rotations(frame, a.data(), b.data(), e.data(), static_cast<int>(a.size()),
                                r.data());
        for (std::size_t i = first; i < last; ++i) {
            if (cell_status < 0) {
                status[items[i].k] = cell_status;  // the cell's start refused: not expected
            }
            rot[items[i].k] = r[1 + (i - first)];
        }
        first = last;
    }
}

// Inertial states to Earth-fixed ones (or back, `inverse`): (status, r, v), n each.
py::tuple frame_convert(int frame, bool inverse, const CArray<double> &utc_a,
                        const CArray<double> &utc_b, const CArray<double> &eop,
                        const CArray<double> &r, const CArray<double> &v)
{
    const std::size_t n = static_cast<std::size_t>(utc_a.size());
    expect(static_cast<std::size_t>(utc_b.size()), n, "utc_b");
    expect(static_cast<std::size_t>(eop.size()), 5 * n, "eop");
    expect(static_cast<std::size_t>(r.size()), 3 * n, "r");
    expect(static_cast<std::size_t>(v.size()), 3 * n, "v");
    as_int(n, "time");
    CArray<int> status(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    CArray<double> r_out(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), 3});
    CArray<double> v_out(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), 3});
    {
        py::gil_scoped_release release;
        const std::vector<geonav_eop> rows = eop_rows(eop.data(), n);
        std::vector<geonav_frame_rotation> rot(n);
        int *s = status.mutable_data();
        cell_rotations(frame, utc_a.data(), utc_b.data(), rows.data(), n, s, rot.data());
        const double *rin = r.data(), *vin = v.data();
        double *ro = r_out.mutable_data(), *vo = v_out.mutable_data();
        for (std::size_t k = 0; k < n; ++k) {
            if (inverse) {
                nav_frame_unapply(&rot[k], rin + 3 * k, vin + 3 * k, ro + 3 * k, vo + 3 * k);
            } else {
                nav_frame_apply(&rot[k], rin + 3 * k, vin + 3 * k, ro + 3 * k, vo + 3 * k);
            }
        }
    }
    return py::make_tuple(status, r_out, v_out);
}

// The rotation matrices M (n x 3 x 3, r_itrs = M r) of n instants: (status, m).
py::tuple frame_matrices(int frame, const CArray<double> &utc_a, const CArray<double> &utc_b,
                         const CArray<double> &eop)
{
    const std::size_t n = static_cast<std::size_t>(utc_a.size());
    expect(static_cast<std::size_t>(utc_b.size()), n, "utc_b");
    expect(static_cast<std::size_t>(eop.size()), 5 * n, "eop");
    as_int(n, "time");
    CArray<int> status(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    CArray<double> m(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), 3, 3});
    {
        py::gil_scoped_release release;
        const std::vector<geonav_eop> rows = eop_rows(eop.data(), n);
        std::vector<geonav_frame_rotation> rot(n);
        cell_rotations(frame, utc_a.data(), utc_b.data(), rows.data(), n, status.mutable_data(),
                       rot.data());
        double *out = m.mutable_data();
        for (std::size_t k = 0; k < n; ++k) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) out[9 * k + 3 * i + j] = rot[k].m[i][j];
            }
        }
    }
    return py::make_tuple(status, m);
}

// Daily EOP (n MJDs, n x 5) at m UTC MJDs: (status, m x 5).
py::tuple eop_interpolate(const CArray<double> &table_mjd, const CArray<double> &table,
                          int method, const CArray<double> &mjd)
{
    const std::size_t n = static_cast<std::size_t>(table_mjd.size());
    const std::size_t m = static_cast<std::size_t>(mjd.size());
    expect(static_cast<std::size_t>(table.size()), 5 * n, "table");
    const int rows_n = as_int(n, "table_mjd");
    const int count = as_int(m, "mjd");
    CArray<double> out(std::vector<py::ssize_t>{static_cast<py::ssize_t>(m), 5});
    int status = NAV_TABLE_OK;
    {
        py::gil_scoped_release release;
        const std::vector<geonav_eop> rows = eop_rows(table.data(), n);
        std::vector<geonav_eop> values(m);
        status = nav_eop_interpolate(table_mjd.data(), rows.data(), rows_n, method, mjd.data(),
                                     count, values.data());
        double *o = out.mutable_data();
        for (std::size_t k = 0; k < m; ++k) {
            const geonav_eop &e = values[k];
            const double row[5] = {e.dut1, e.xp, e.yp, e.dx, e.dy};
            for (int i = 0; i < 5; ++i) o[5 * k + i] = status == NAV_TABLE_OK ? row[i] : kNaN;
        }
    }
    return py::make_tuple(status, out);
}

// Slerp of a quaternion table (n seconds, n x 4) at m seconds: (status, m x 4).
py::tuple attitude_slerp(const CArray<double> &table_t, const CArray<double> &table_q,
                         const CArray<double> &t)
{
    const std::size_t n = static_cast<std::size_t>(table_t.size());
    const std::size_t m = static_cast<std::size_t>(t.size());
    expect(static_cast<std::size_t>(table_q.size()), 4 * n, "table_q");
    const int rows_n = as_int(n, "table_times");
    const int count = as_int(m, "times");
    CArray<double> out(std::vector<py::ssize_t>{static_cast<py::ssize_t>(m), 4});
    int status = NAV_ATTITUDE_OK;
    {
        py::gil_scoped_release release;
        status = nav_attitude_slerp(table_t.data(),
                                    reinterpret_cast<const double(*)[4]>(table_q.data()), rows_n,
                                    t.data(), count,
                                    reinterpret_cast<double(*)[4]>(out.mutable_data()));
    }
    return py::make_tuple(status, out);
}

// nav_quaternion_orient per line: n quaternions (n x 4), their frame rotations
// (n x 3 x 3, read for an inertial reference), the alignment (9 values, or none),
// positions and velocities (n x 3 float).  (status per line, matrix n x 3 x 3,
// coef n x 10); a refused line's matrix and coefficients are NaN.
py::tuple quaternion_orient(const CArray<double> &q, int layout, int direction, int reference,
                            const CArray<double> &rotation, const CArray<double> &alignment,
                            const CArray<float> &pos, const CArray<float> &vel)
{
    const std::size_t n = count_of(q.size(), 4, "q");
    expect(static_cast<std::size_t>(pos.size()), 3 * n, "pos");
    expect(static_cast<std::size_t>(vel.size()), 3 * n, "vel");
    const bool inertial = reference >= NAV_FRAME_GCRS && reference <= NAV_FRAME_TEME;
    if (inertial) expect(static_cast<std::size_t>(rotation.size()), 9 * n, "rotation");
    const bool aligned = alignment.size() != 0;
    if (aligned) expect(static_cast<std::size_t>(alignment.size()), 9, "alignment");
    CArray<int> status(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    CArray<float> matrix(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), 3, 3});
    CArray<float> coef(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), 10});
    {
        py::gil_scoped_release release;
        double align[3][3] = {};
        if (aligned) {
            for (int i = 0; i < 9; ++i) align[i / 3][i % 3] = alignment.data()[i];
        }
        const double *qs = q.data();
        const float *p = pos.data(), *v = vel.data();
        float *mo = matrix.mutable_data(), *co = coef.mutable_data();
        int *s = status.mutable_data();
        for (std::size_t k = 0; k < n; ++k) {
            geonav_frame_rotation rot{};
            if (inertial) {
                for (int i = 0; i < 9; ++i) rot.m[i / 3][i % 3] = rotation.data()[9 * k + i];
            }
            float *rows[3] = {mo + 9 * k, mo + 9 * k + 3, mo + 9 * k + 6};
            s[k] = nav_quaternion_orient(qs + 4 * k, layout, direction, reference,
                                         inertial ? &rot : nullptr, aligned ? align : nullptr,
                                         p + 3 * k, v + 3 * k, rows, co + 10 * k);
            if (s[k] != NAV_ATTITUDE_OK) {
                std::fill(mo + 9 * k, mo + 9 * k + 9, kNaNf);
                std::fill(co + 10 * k, co + 10 * k + 10, kNaNf);
            }
        }
    }
    return py::make_tuple(status, matrix, coef);
}

// nav_quaternion_matrix of one quaternion: (status, 3 x 3).
py::tuple quaternion_matrix(const CArray<double> &q, int layout, int direction)
{
    expect(static_cast<std::size_t>(q.size()), 4, "q");
    CArray<double> out(std::vector<py::ssize_t>{3, 3});
    double body[3][3] = {};
    const int status = nav_quaternion_matrix(q.data(), layout, direction, body);
    for (int i = 0; i < 9; ++i) out.mutable_data()[i] = body[i / 3][i % 3];
    return py::make_tuple(status, out);
}

void yaw_steering(const float *pos, const float *vel, std::size_t n, double *yaw)
{
    for (std::size_t k = 0; k < n; ++k) yaw[k] = nav_yaw_steering(pos + 3 * k, vel + 3 * k);
}

// The line frames of lines whose orientation is given (n x 3 x 3 and n x 10).
geonav_frontend::LineFrame line_frame(const float *pos, const float *matrix, const float *coef)
{
    geonav_frontend::LineFrame frame{};
    for (int i = 0; i < 3; ++i) {
        frame.pos[i] = pos[i];
        for (int j = 0; j < 3; ++j) frame.orient[i][j] = matrix[3 * i + j];
    }
    for (int i = 0; i < 10; ++i) frame.coef[i] = coef[i];
    return frame;
}

geonav_frontend::LocationOut line_outputs(const std::array<float *, geonav_frontend::kOutputCount>
                                              &out,
                                          std::size_t offset)
{
    geonav_frontend::LocationOut line;
    for (std::size_t v = 0; v < line.size(); ++v) line[v] = out[v] + offset;
    return line;
}

// The geolocation of lines whose orientation is made, as locate_with_sun (or
// with_time, `sun` then being year, day and seconds) does for attitude angles:
// the same masks (a position inside the ellipsoid gives a line of NaN, a view
// past the Earth a sample of NaN) and the same stacked outputs.
template <typename SunOf>
CArray<float> locate_oriented(SunOf sun_of, std::size_t sun_lines, const CArray<float> &pos,
                              const CArray<float> &matrix, const CArray<float> &coef,
                              const CArray<float> &view, bool per_line,
                              const py::object &workers)
{
    const int threads = geonav_python::worker_count(workers);
    // The shared checks of lines and views, with the position standing in for the
    // velocity and the angles the line frames replace.
    const geonav_python::ScanLines<float> scan(pos, pos, pos, view, per_line);
    expect(sun_lines, scan.lines, "sun");
    expect(static_cast<std::size_t>(matrix.size()), 9 * scan.lines, "matrix");
    expect(static_cast<std::size_t>(coef.size()), 10 * scan.lines, "coef");
    CArray<float> stacked(std::vector<py::ssize_t>{geonav_frontend::kOutputCount,
                                                   static_cast<py::ssize_t>(scan.lines),
                                                   static_cast<py::ssize_t>(scan.samples)});
    std::array<float *, geonav_frontend::kOutputCount> out;
    for (std::size_t v = 0; v < out.size(); ++v) {
        out[v] = stacked.mutable_data() + v * scan.offset(scan.lines);
    }
    const float *p = pos.data(), *mat = matrix.data(), *c = coef.data();
    scan.run(threads, [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            const geonav_frontend::LocationOut line = line_outputs(out, scan.offset(i));
            const float *views = scan.per_line ? scan.views + 3 * scan.offset(i) : scan.views;
            const auto *rows = reinterpret_cast<const float(*)[3]>(views);
            if (nav_inside_earth(p + 3 * i) != 0) {
                for (float *values : line) std::fill(values, values + scan.samples, kNaNf);
                continue;
            }
            float sun[3];
            sun_of(i, sun);
            geonav_frontend::locate_samples(line_frame(p + 3 * i, mat + 9 * i, c + 10 * i), sun,
                                            rows, scan.samples, line,
                                            geonav_frontend::Azimuths::kCompass);
        }
    });
    return stacked;
}

CArray<float> locate_oriented_with_sun(const CArray<float> &sun, const CArray<float> &pos,
                                       const CArray<float> &matrix, const CArray<float> &coef,
                                       const CArray<float> &view, bool per_line,
                                       const py::object &workers)
{
    const float *s = sun.data();
    auto sun_of = [s](std::size_t i, float out[3]) {
        for (int k = 0; k < 3; ++k) out[k] = s[3 * i + k];
    };
    return locate_oriented(sun_of, count_of(sun.size(), 3, "sun"), pos, matrix, coef, view,
                           per_line, workers);
}

CArray<float> locate_oriented_with_time(const CArray<int> &year, const CArray<int> &day,
                                        const CArray<double> &sec, const CArray<float> &pos,
                                        const CArray<float> &matrix, const CArray<float> &coef,
                                        const CArray<float> &view, bool per_line,
                                        const py::object &workers)
{
    const std::size_t lines = static_cast<std::size_t>(year.size());
    expect(static_cast<std::size_t>(day.size()), lines, "day");
    expect(static_cast<std::size_t>(sec.size()), lines, "sec");
    const int *y = year.data(), *d = day.data();
    const double *t = sec.data();
    auto sun_of = [y, d, t](std::size_t i, float out[3]) {
        float distance;
        geonav_frontend::sun_at(y[i], d[i], t[i], out, distance);
    };
    return locate_oriented(sun_of, lines, pos, matrix, coef, view, per_line, workers);
}

}  // namespace

void geonav_python::register_frames(py::module_ &m)
{
    m.def(
        "time_convert",
        [](int from, int to, const CArray<double> &a, const CArray<double> &b,
           const CArray<double> &dut1) {
            auto kernel = [from, to](const double *x, const double *y, const double *d,
                                     std::size_t n, int *status, double *out_a, double *out_b) {
                for (std::size_t k = 0; k < n; ++k) {
                    status[k] = nav_time_convert(from, to, x[k], y[k], d[k], &out_a[k], &out_b[k]);
                    if (status[k] < 0) out_a[k] = out_b[k] = kNaN;
                }
            };
            return points(In<double, double, double>{{"a", "b", "dut1"}, {1, 1, 1}},
                          Out<int, double, double>{{Shape{}, Shape{}, Shape{}}},
                          kernel)(a, b, dut1, py::int_(1));
        },
        py::arg("from_scale"), py::arg("to_scale"), py::arg("a"), py::arg("b"), py::arg("dut1"));
    m.def(
        "tai_minus_utc",
        [](const CArray<double> &a, const CArray<double> &b) {
            auto kernel = [](const double *x, const double *y, std::size_t n, int *status,
                             double *seconds) {
                for (std::size_t k = 0; k < n; ++k) {
                    status[k] = nav_tai_minus_utc(x[k], y[k], &seconds[k]);
                    if (status[k] < 0) seconds[k] = kNaN;
                }
            };
            return points(In<double, double>{{"a", "b"}, {1, 1}},
                          Out<int, double>{{Shape{}, Shape{}}}, kernel)(a, b, py::int_(1));
        },
        py::arg("a"), py::arg("b"));
    m.def("utc_day_seconds",
          points(In<double>{{"midnight"}, {1}}, Out<double>{{Shape{}}},
                 [](const double *midnight, std::size_t n, double *seconds) {
                     for (std::size_t k = 0; k < n; ++k) {
                         seconds[k] = geonav_frontend::utc_day_seconds(midnight[k]);
                     }
                 }),
          py::arg("midnight"), py::arg("workers") = 1);
    m.def("eop_interpolate", &eop_interpolate, py::arg("table_mjd"), py::arg("table"),
          py::arg("method"), py::arg("mjd"));
    m.def("frame_convert", &frame_convert, py::arg("frame"), py::arg("inverse"), py::arg("utc_a"),
          py::arg("utc_b"), py::arg("eop"), py::arg("r"), py::arg("v"));
    m.def("frame_matrices", &frame_matrices, py::arg("frame"), py::arg("utc_a"), py::arg("utc_b"),
          py::arg("eop"));
    m.def("attitude_slerp", &attitude_slerp, py::arg("table_t"), py::arg("table_q"),
          py::arg("t"));
    m.def("quaternion_orient", &quaternion_orient, py::arg("q"), py::arg("layout"),
          py::arg("direction"), py::arg("reference"), py::arg("rotation"), py::arg("alignment"),
          py::arg("pos"), py::arg("vel"));
    m.def("quaternion_matrix", &quaternion_matrix, py::arg("q"), py::arg("layout"),
          py::arg("direction"));
    m.def("yaw_steering",
          points(In<float, float>{{"pos", "vel"}, {3, 3}}, Out<double>{{Shape{}}}, yaw_steering),
          py::arg("pos"), py::arg("vel"), py::arg("workers") = 1);
    m.def("locate_oriented_with_sun", &locate_oriented_with_sun, py::arg("sun"), py::arg("pos"),
          py::arg("matrix"), py::arg("coef"), py::arg("view"), py::arg("view_per_line"),
          py::arg("workers") = 1);
    m.def("locate_oriented_with_time", &locate_oriented_with_time, py::arg("year"),
          py::arg("day"), py::arg("sec"), py::arg("pos"), py::arg("matrix"), py::arg("coef"),
          py::arg("view"), py::arg("view_per_line"), py::arg("workers") = 1);
    m.attr("TIME_OK") = static_cast<int>(NAV_TIME_OK);
    m.attr("TIME_STALE") = static_cast<int>(NAV_TIME_STALE);
    m.attr("TIME_BEFORE_UTC") = static_cast<int>(NAV_TIME_BEFORE_UTC);
    m.attr("TIME_BAD_DATE") = static_cast<int>(NAV_TIME_BAD_DATE);
    m.attr("ATTITUDE_OK") = static_cast<int>(NAV_ATTITUDE_OK);
    m.attr("ATTITUDE_OUTSIDE") = static_cast<int>(NAV_ATTITUDE_OUTSIDE);
    m.attr("ATTITUDE_NOT_INCREASING") = static_cast<int>(NAV_ATTITUDE_NOT_INCREASING);
    m.attr("ATTITUDE_TOO_FEW_POINTS") = static_cast<int>(NAV_ATTITUDE_TOO_FEW_POINTS);
    m.attr("ATTITUDE_NOT_UNIT") = static_cast<int>(NAV_ATTITUDE_NOT_UNIT);
    m.attr("ATTITUDE_DEGENERATE") = static_cast<int>(NAV_ATTITUDE_DEGENERATE);
    m.attr("ATTITUDE_ITRS") = static_cast<int>(NAV_ATTITUDE_ITRS);
    m.attr("ATTITUDE_ORBIT") = static_cast<int>(NAV_ATTITUDE_ORBIT);
    m.attr("EOP_BAD_METHOD") = static_cast<int>(NAV_EOP_BAD_METHOD);
    m.attr("EOP_LAGRANGE_POINTS") = static_cast<int>(NAV_EOP_LAGRANGE_POINTS);
    m.attr("QUATERNION_TOLERANCE") = NAV_QUATERNION_TOLERANCE;
    m.attr("FRAME_KNOT_SECONDS") = NAV_FRAME_KNOT_SECONDS;
}
