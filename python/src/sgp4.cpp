// geonav._core's two-line element sets: the C library's TLE parser, the
// SGP4/SDP4 record of one element set, and its TEME and Earth-fixed states
// over whole arrays of times.
//
// The parser is called with the interpreter lock held (it is a few hundred
// nanoseconds); the propagations are per-element loops bound with
// binding.h's points, run with the lock released on blocks of the times.
// Each time gets a status of its own: 0, or the model's code, the state of
// a time that failed being NaN, so that the Python layer names the first
// time that failed whatever the blocks were.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "binding.h"
#include "geonav.h"
#include "geonav_constants.h"
#include "geonav_frontend/tle.h"
#include "kernels.h"

namespace py = pybind11;

namespace {

using geonav_python::CArray;
using geonav_python::In;
using geonav_python::Out;
using geonav_python::Shape;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The elements of a parsed TLE, by the names of geonav_tle.
py::dict elements_of(const geonav_tle &tle)
{
    py::dict d;
    d["satellite"] = std::string(tle.satellite);
    d["classification"] = std::string(1, tle.classification);
    d["designator"] = std::string(tle.designator);
    d["satellite_number"] = tle.satellite_number;
    d["epoch_year"] = tle.epoch_year;
    d["epoch_day"] = tle.epoch_day;
    d["epoch_jd"] = tle.epoch_jd;
    d["epoch_jd_frac"] = tle.epoch_jd_frac;
    d["mean_motion_dot"] = tle.mean_motion_dot;
    d["mean_motion_ddot"] = tle.mean_motion_ddot;
    d["bstar"] = tle.bstar;
    d["ephemeris_type"] = tle.ephemeris_type;
    d["element_number"] = tle.element_number;
    d["inclination"] = tle.inclination;
    d["raan"] = tle.raan;
    d["eccentricity"] = tle.eccentricity;
    d["argument_of_perigee"] = tle.argument_of_perigee;
    d["mean_anomaly"] = tle.mean_anomaly;
    d["mean_motion"] = tle.mean_motion;
    d["revolution_number"] = tle.revolution_number;
    return d;
}

// nav_tle_parse of two lines (bytes, one byte a column): (the elements,
// "") or (None, the message of the refusal, as the tool words it).
py::tuple parse_tle(const py::bytes &line1, const py::bytes &line2, bool ignore_checksum)
{
    const std::string a = line1, b = line2;
    geonav_tle tle;
    geonav_tle_fault fault;
    const int status = nav_tle_parse(a.c_str(), b.c_str(),
                                     ignore_checksum ? NAV_TLE_IGNORE_CHECKSUM : 0, &tle, &fault);
    if (status != NAV_TLE_OK) {
        return py::make_tuple(py::none(),
                              geonav_frontend::tle_fault_message(a, b, status, fault));
    }
    return py::make_tuple(elements_of(tle), std::string());
}

// The SGP4/SDP4 record of one element set (WGS-72, the improved mode, as
// the element sets are fitted), and the status of its initialisation: a set
// whose record cannot be made still exists, and each of its times fails
// with that status.
struct Sgp4 {
    geonav_sgp4 sat{};
    int status = NAV_SGP4_OK;

    Sgp4(const py::bytes &line1, const py::bytes &line2, bool ignore_checksum)
    {
        const std::string a = line1, b = line2;
        geonav_tle tle;
        const int parsed = nav_tle_parse(a.c_str(), b.c_str(),
                                         ignore_checksum ? NAV_TLE_IGNORE_CHECKSUM : 0, &tle,
                                         nullptr);
        if (parsed != NAV_TLE_OK) {
            throw std::invalid_argument(std::string("not a TLE: ") +
                                        nav_tle_status_text(parsed));
        }
        status = nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &sat);
    }
};

// The state of an element that failed: NaN, and the status.
void fail(std::size_t k, int code, double *r, double *v, int *status)
{
    for (int c = 0; c < 3; ++c) r[3 * k + c] = v[3 * k + c] = kNaN;
    status[k] = code;
}

// TEME states per element (nav_sgp4_propagate_jd): n two-part UTC Julian
// dates in; n x 3 positions (km), velocities (km/s) and n statuses out.
void propagate(const Sgp4 &record, const double *utc_a, const double *utc_b, std::size_t n,
               double *r, double *v, int *status)
{
    for (std::size_t k = 0; k < n; ++k) {
        if (record.status != NAV_SGP4_OK) {
            fail(k, record.status, r, v, status);
            continue;
        }
        status[k] = nav_sgp4_propagate_jd(&record.sat, utc_a[k], utc_b[k], r + 3 * k, v + 3 * k);
        if (status[k] != NAV_SGP4_OK) fail(k, status[k], r, v, status);
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Earth-fixed states per element (nav_sgp4_line_states), with an Earth
// orientation per element: each run of times with the same UT1 - UTC and
// polar motion (all of them, for a granule) is one call, which gives the
// bits of one call per time; a time that fails gets its status and the call
// goes on after it.
void line_states(const Sgp4 &record, const double *utc_a, const double *utc_b,
                 const double *dut1, const double *xp, const double *yp, std::size_t n,
                 double *r, double *v, int *status)
{
    constexpr std::size_t kLargestCall = 1u << 30;
    std::size_t k = 0;
    while (k < n) {
        if (record.status != NAV_SGP4_OK) {
            fail(k++, record.status, r, v, status);
            continue;
        }
        std::size_t end = k + 1;
        while (end < n && end - k < kLargestCall && same_bits(dut1[end], dut1[k]) &&
               same_bits(xp[end], xp[k]) && same_bits(yp[end], yp[k])) {
            ++end;
        }
        const int count = static_cast<int>(end - k);
        int failed = -1;
        const int code =
            nav_sgp4_line_states(&record.sat, utc_a + k, utc_b + k, count, dut1[k], xp[k], yp[k],
                                 reinterpret_cast<double(*)[3]>(r + 3 * k),
                                 reinterpret_cast<double(*)[3]>(v + 3 * k), &failed);
        const std::size_t written = code == NAV_SGP4_OK ? end - k
                                                        : static_cast<std::size_t>(failed);
        for (std::size_t j = 0; j < written; ++j) status[k + j] = NAV_SGP4_OK;
        k += written;
        if (code != NAV_SGP4_OK) fail(k++, code, r, v, status);
    }
}

}  // namespace

void geonav_python::register_sgp4(py::module_ &m)
{
    m.def("parse_tle", &parse_tle, py::arg("line1"), py::arg("line2"),
          py::arg("ignore_checksum") = false);
    m.def("sgp4_status_text", &nav_sgp4_status_text, py::arg("status"));
    py::class_<Sgp4>(m, "Sgp4")
        .def(py::init<const py::bytes &, const py::bytes &, bool>(), py::arg("line1"),
             py::arg("line2"), py::arg("ignore_checksum") = false)
        .def_property_readonly("status", [](const Sgp4 &s) { return s.status; })
        .def_property_readonly("deep_space", [](const Sgp4 &s) {
            return s.status == NAV_SGP4_OK && s.sat.deep_space != 0;
        });
    m.def(
        "sgp4_propagate",
        [](const Sgp4 &record, const CArray<double> &utc_a, const CArray<double> &utc_b,
           const py::object &workers) {
            auto kernel = [&record](const double *a, const double *b, std::size_t n, double *r,
                                    double *v, int *status) {
                propagate(record, a, b, n, r, v, status);
            };
            return geonav_python::points(In<double, double>{{"utc_a", "utc_b"}, {1, 1}},
                                         Out<double, double, int>{{Shape{3}, Shape{3}, Shape{}}},
                                         kernel)(utc_a, utc_b, workers);
        },
        py::arg("record"), py::arg("utc_a"), py::arg("utc_b"), py::arg("workers") = 1);
    m.def(
        "sgp4_line_states",
        [](const Sgp4 &record, const CArray<double> &utc_a, const CArray<double> &utc_b,
           const CArray<double> &dut1, const CArray<double> &xp, const CArray<double> &yp,
           const py::object &workers) {
            auto kernel = [&record](const double *a, const double *b, const double *d,
                                    const double *x, const double *y, std::size_t n, double *r,
                                    double *v, int *status) {
                line_states(record, a, b, d, x, y, n, r, v, status);
            };
            return geonav_python::points(
                In<double, double, double, double, double>{
                    {"utc_a", "utc_b", "dut1", "xp", "yp"}, {1, 1, 1, 1, 1}},
                Out<double, double, int>{{Shape{3}, Shape{3}, Shape{}}},
                kernel)(utc_a, utc_b, dut1, xp, yp, workers);
        },
        py::arg("record"), py::arg("utc_a"), py::arg("utc_b"), py::arg("dut1"), py::arg("xp"),
        py::arg("yp"), py::arg("workers") = 1);
    m.attr("TLE_WARN_DAYS") = geonav::kTleWarnDays;
    m.attr("TLE_LARGEST_DAYS") = geonav::kTleLargestDays;
}
