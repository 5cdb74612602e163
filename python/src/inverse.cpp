// The swath part of geonav._core: a granule described once (line times, per-line
// Earth-fixed states in double, per-line attitude, the scan as a view table or as
// cross-track scan angles) and prepared once, then the forward model at fractional
// lines and samples and the inverse geolocation of ground points against it.
//
// A Swath holds references to its arrays (kept alive and never written while it
// lives) and the workspace nav_swath_prepare fills, so that a granule's lines are
// prepared once however many points are asked of it.  The per-line states are
// their own state table (table_t is line_t): line l lies between the states of
// lines floor(l) and floor(l) + 1.  A prepared swath is only read, so the points
// of one call are split into blocks on `workers` threads, and any split gives the
// same bits: each point's answer depends on that point and the swath alone.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding.h"
#include "geonav.h"
#include "inverse.h"
#include "line_arrays.h"
#include "terrain.h"

namespace py = pybind11;

namespace {

using geonav_python::CArray;

// Points of a block handed to the library at once: its int statuses are kept on
// the stack and narrowed to the int8 outputs.
constexpr std::size_t kStatusChunk = 1024;

// What is wrong with a swath, by the argument it comes from.
std::string swath_problem(int code, bool cross_track)
{
    switch (code) {
    case GEONAV_SWATH_ELINES:
        return "times: the swath needs at least 2 lines, with times that are finite and "
               "strictly increasing";
    case GEONAV_SWATH_ETABLE:
        return "times: the states need at least 2 lines, with times that are finite and "
               "strictly increasing";
    case GEONAV_SWATH_ESCAN:
        return cross_track
                   ? "scan_angles: the scan needs at least 2 samples, with angles strictly "
                     "monotone and within +-90 degrees, and a tilt within +-90 degrees"
                   : "view: the scan needs at least 2 samples, each view finite and toward the "
                     "Earth (z > 0), with their angle about x strictly monotone";
    default:
        return "the swath could not be prepared (error " + std::to_string(code) + ")";
    }
}

class Swath {
public:
    Swath(const CArray<double> &line_t, const CArray<double> &pos, const CArray<double> &vel,
          const py::object &attitude, const py::object &view, const py::object &scan_angle,
          float along_track)
        : line_t_(line_t), pos_(pos), vel_(vel)
    {
        if (line_t.ndim() != 1) throw std::invalid_argument("times: expected shape (lines,)");
        if (line_t.shape(0) > INT_MAX) throw std::invalid_argument("times: too many lines");
        const auto lines = static_cast<std::size_t>(line_t.shape(0));
        if (pos.ndim() != 2 || pos.shape(1) != 3 ||
            static_cast<std::size_t>(pos.shape(0)) != lines) {
            throw std::invalid_argument("pos: expected shape (" + std::to_string(lines) + ", 3)");
        }
        if (vel.ndim() != 2 || vel.shape(1) != 3 ||
            static_cast<std::size_t>(vel.shape(0)) != lines) {
            throw std::invalid_argument("vel: expected shape (" + std::to_string(lines) + ", 3)");
        }
        swath_.lines = static_cast<int>(lines);
        swath_.line_t = line_t_.data();
        swath_.table_n = swath_.lines;
        swath_.table_t = line_t_.data();
        swath_.table_pos = reinterpret_cast<const double(*)[3]>(pos_.data());
        swath_.table_vel = reinterpret_cast<const double(*)[3]>(vel_.data());
        if (!attitude.is_none()) {
            attitude_ = attitude.cast<CArray<float>>();
            if (attitude_.ndim() != 2 || attitude_.shape(1) != 3 ||
                static_cast<std::size_t>(attitude_.shape(0)) != lines) {
                throw std::invalid_argument("attitude: expected shape (" + std::to_string(lines) +
                                            ", 3)");
            }
            swath_.angles = reinterpret_cast<const float(*)[3]>(attitude_.data());
        }
        cross_track_ = view.is_none();
        if (!cross_track_) {
            view_ = view.cast<CArray<float>>();
            if (view_.ndim() != 2 || view_.shape(1) != 3 || view_.shape(0) > INT_MAX) {
                throw std::invalid_argument("view: expected shape (samples, 3)");
            }
            swath_.samples = static_cast<int>(view_.shape(0));
            swath_.view = reinterpret_cast<const float(*)[3]>(view_.data());
        } else {
            if (scan_angle.is_none()) {
                throw std::invalid_argument("view: give the view vectors or the scan angles");
            }
            scan_ = scan_angle.cast<CArray<float>>();
            if (scan_.ndim() != 1 || scan_.shape(0) > INT_MAX) {
                throw std::invalid_argument("scan_angles: expected shape (samples,)");
            }
            swath_.samples = static_cast<int>(scan_.shape(0));
            swath_.scan_angle = scan_.data();
            swath_.along_track = along_track;
        }
        const int checked = nav_swath_check(&swath_);
        if (checked != 0) throw std::invalid_argument(swath_problem(checked, cross_track_));
        workspace_.resize(nav_swath_workspace(&swath_));
        const int prepared = nav_swath_prepare(&swath_, workspace_.data());
        if (prepared != 0) throw std::invalid_argument(swath_problem(prepared, cross_track_));
    }
    Swath(const Swath &) = delete;
    Swath &operator=(const Swath &) = delete;

    int lines() const { return swath_.lines; }
    int samples() const { return swath_.samples; }

    // Fractional lines and samples of points (lon, lat, height in m), in blocks on threads.
    py::tuple inverse(const CArray<double> &lon, const CArray<double> &lat,
                      const CArray<double> &height, const py::object &workers) const
    {
        const geonav_swath *swath = &swath_;
        auto kernel = [swath](const double *x, const double *y, const double *h, std::size_t n,
                              double *line, double *sample, std::int8_t *status) {
            int codes[kStatusChunk];
            for (std::size_t first = 0; first < n; first += kStatusChunk) {
                const std::size_t count = std::min(kStatusChunk, n - first);
                nav_swath_inverse(swath, x + first, y + first, h + first, static_cast<int>(count),
                                  line + first, sample + first, codes);
                for (std::size_t k = 0; k < count; ++k) {
                    status[first + k] = static_cast<std::int8_t>(codes[k]);
                }
            }
        };
        using geonav_python::Shape;
        return geonav_python::points(
            geonav_python::In<double, double, double>{{"lon", "lat", "height"}, {1, 1, 1}},
            geonav_python::Out<double, double, std::int8_t>{{Shape{}, Shape{}, Shape{}}},
            kernel)(lon, lat, height, workers);
    }

    // The same with each point's height from a prepared DEM (and HIDDEN by the terrain).
    py::tuple inverse_terrain(const py::object &dem, const CArray<double> &lon,
                              const CArray<double> &lat, const py::object &workers) const
    {
        const geonav_dem *source = geonav_python::dem_source(dem);
        const geonav_swath *swath = &swath_;
        auto kernel = [swath, source](const double *x, const double *y, std::size_t n, double *line,
                                      double *sample, double *height, std::int8_t *status) {
            int codes[kStatusChunk];
            for (std::size_t first = 0; first < n; first += kStatusChunk) {
                const std::size_t count = std::min(kStatusChunk, n - first);
                nav_swath_inverse_terrain(source, swath, x + first, y + first,
                                          static_cast<int>(count), line + first, sample + first,
                                          height + first, codes);
                for (std::size_t k = 0; k < count; ++k) {
                    status[first + k] = static_cast<std::int8_t>(codes[k]);
                }
            }
        };
        using geonav_python::Shape;
        return geonav_python::points(geonav_python::In<double, double>{{"lon", "lat"}, {1, 1}},
                                     geonav_python::Out<double, double, double, std::int8_t>{
                                         {Shape{}, Shape{}, Shape{}, Shape{}}},
                                     kernel)(lon, lat, workers);
    }

    // The model forward: lon and lat seen at fractional lines and samples and heights (m).
    // One library call per block (it checks the swath at each call).
    py::tuple locate(const CArray<double> &line, const CArray<double> &sample,
                     const CArray<double> &height, const py::object &workers) const
    {
        const geonav_swath *swath = &swath_;
        auto kernel = [swath](const double *l, const double *s, const double *h, std::size_t n,
                              double *lon, double *lat) {
            for (std::size_t first = 0; first < n; first += INT_MAX / 2) {
                const std::size_t count = std::min<std::size_t>(INT_MAX / 2, n - first);
                nav_swath_locate(swath, l + first, s + first, h + first, static_cast<int>(count),
                                 lon + first, lat + first);
            }
        };
        using geonav_python::Shape;
        return geonav_python::points(
            geonav_python::In<double, double, double>{{"line", "sample", "height"}, {1, 1, 1}},
            geonav_python::Out<double, double>{{Shape{}, Shape{}}},
            kernel)(line, sample, height, workers);
    }

private:
    CArray<double> line_t_, pos_, vel_;
    CArray<float> attitude_, view_, scan_;
    bool cross_track_ = false;
    geonav_swath swath_{};
    std::vector<double> workspace_;
};

}  // namespace

void geonav_python::register_inverse(py::module_ &m)
{
    py::class_<Swath>(m, "Swath")
        .def(py::init<const CArray<double> &, const CArray<double> &, const CArray<double> &,
                      const py::object &, const py::object &, const py::object &, float>(),
             py::arg("line_t"), py::arg("pos"), py::arg("vel"), py::arg("attitude"),
             py::arg("view"), py::arg("scan_angle"), py::arg("along_track"))
        .def_property_readonly("lines", &Swath::lines)
        .def_property_readonly("samples", &Swath::samples)
        .def("inverse", &Swath::inverse, py::arg("lon"), py::arg("lat"), py::arg("height"),
             py::arg("workers") = 1)
        .def("inverse_terrain", &Swath::inverse_terrain, py::arg("dem"), py::arg("lon"),
             py::arg("lat"), py::arg("workers") = 1)
        .def("locate", &Swath::locate, py::arg("line"), py::arg("sample"), py::arg("height"),
             py::arg("workers") = 1);
    m.attr("INVERSE_FOUND") = GEONAV_INVERSE_FOUND;
    m.attr("INVERSE_OUTSIDE_LINES") = GEONAV_INVERSE_OUTSIDE_LINES;
    m.attr("INVERSE_OUTSIDE_SCAN") = GEONAV_INVERSE_OUTSIDE_SCAN;
    m.attr("INVERSE_HIDDEN") = GEONAV_INVERSE_HIDDEN;
    m.attr("INVERSE_NO_CONVERGENCE") = GEONAV_INVERSE_NO_CONVERGENCE;
}
