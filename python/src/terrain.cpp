// The terrain part of geonav._core: a height source prepared from rasters as
// the Python layer read them (the front-end layer's HeightSource, which
// applies the raster policy and owns its grids), and the terrain-corrected
// geolocation of lines of samples (the front-end layer's masked terrain
// line: a MISS sample is NaN in the six outputs and the height, the azimuths
// turned to 0 <= azimuth < 360).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding.h"
#include "geonav_frontend/sun.h"
#include "geonav_frontend/terrain.h"
#include "line_arrays.h"
#include "terrain.h"

namespace py = pybind11;

namespace {

using geonav_frontend::TerrainOut;
using geonav_python::CArray;
using geonav_python::ScanLines;

// Band 1 of a raster as the Python layer read it: its values (int16 as
// stored, or float64) kept alive here, and its metadata by name.
class Raster {
public:
    // Takes a reference to the numpy array, not a copy, and records in raw_ a bare pointer to its
    // elements beside the metadata. Each check throws before the value it guards is used, so a
    // Raster that exists has a two-dimensional, C-ordered array of a known type.
    Raster(const py::array &values, const std::vector<double> &transform, double scale,
           double offset, std::optional<double> nodata, std::optional<double> angular_unit,
           bool geographic)
        : values_(values)
    {
        // Comes first because shape(0) and shape(1) below exist only for an array of two
        // dimensions.
        if (values.ndim() != 2) {
            throw std::invalid_argument("expected a 2-D array of values");
        }
        if (transform.size() != 6) {
            throw std::invalid_argument("the geotransform has six numbers");
        }
        // Rows and columns are narrowed to int further down; a longer side would not survive the
        // cast.
        if (values.shape(0) > INT_MAX || values.shape(1) > INT_MAX) {
            throw std::invalid_argument("too many rows or columns");
        }
        // Only the pointer, height and width are passed on, no strides, so the rows have to lie
        // one after the other.
        if (!(values.flags() & py::array::c_style)) {
            throw std::invalid_argument("values must be C-ordered");
        }
        // Just one of the two pointers is set, and which one tells the element type. The test is
        // for the identity of the dtype object, so a byte-swapped int16, for instance, is refused
        // rather than misread.
        if (values.dtype().is(py::dtype::of<std::int16_t>())) {
            raw_.int16 = static_cast<const std::int16_t *>(values.data());
        } else if (values.dtype().is(py::dtype::of<double>())) {
            raw_.real = static_cast<const double *>(values.data());
        } else {
            throw std::invalid_argument("values must be int16 or float64");
        }
        for (int k = 0; k < 6; ++k) raw_.transform[k] = transform[static_cast<std::size_t>(k)];
        raw_.height = static_cast<int>(values.shape(0));
        raw_.width = static_cast<int>(values.shape(1));
        raw_.scale = scale;
        raw_.offset = offset;
        // The flag keeps a nodata value of 0 apart from none at all: both store 0.0, but only the
        // first sets has_nodata.
        raw_.has_nodata = nodata.has_value();
        raw_.nodata = nodata.value_or(0.0);
        // An angular unit given is what marks the reference system as present; without one the
        // unit is stored as 0.0, while geographic is copied either way.
        raw_.crs.present = angular_unit.has_value();
        raw_.crs.geographic = geographic;
        raw_.crs.angular_unit = angular_unit.value_or(0.0);
    }

    const geonav_frontend::RawRaster &raw() const { return raw_; }

private:
    // Keeps alive the buffer that raw_ points into. A copied Raster, as made for the optional
    // geoid of Dem, shares the same array, so its copied pointers hold too.
    py::array values_;
    geonav_frontend::RawRaster raw_;
};

// The prepared source.  Refusals are ValueErrors that name the raster:
// "heights ..." or "geoid ...".
class Dem {
public:
    // The geoid comes by value, so the pointer to its raw raster is good for the whole
    // construction; without a geoid the source gets a null pointer.
    Dem(const Raster &heights, std::optional<Raster> geoid, int tile)
    {
        try {
            source_ = std::make_unique<geonav_frontend::HeightSource>(
                heights.raw(), geoid.has_value() ? &geoid->raw() : nullptr, tile);
        } catch (const geonav_frontend::SourceError &error) {
            // The role carried by the error picks the prefix, since both rasters go through the
            // one constructor call. Other exception types pass through unchanged.
            const bool of_geoid = error.role() == geonav_frontend::RasterRole::kGeoid;
            throw std::invalid_argument(std::string(of_geoid ? "geoid " : "heights ") +
                                        error.what());
        }
    }
    // dem_source hands out the address of the geonav_dem held here, so a Dem stays the single
    // owner of its source.
    Dem(const Dem &) = delete;
    Dem &operator=(const Dem &) = delete;

    // The reference lasts only as long as this Dem.
    const geonav_dem &dem() const { return source_->dem(); }
    double min_height() const { return dem().min_height; }
    double max_height() const { return dem().max_height; }

    // Ground heights (metres above the ellipsoid) at points; NaN without data.
    py::object height(const CArray<double> &lon, const CArray<double> &lat) const
    {
        const geonav_dem *source = &dem();
        auto heights = [source](const double *x, const double *y, std::size_t n, double *out) {
            for (std::size_t k = 0; k < n; ++k) {
                // Left unset on purpose: it is read only when nav_dem_height reports success, and
                // NaN is written otherwise.
                double h;
                out[k] = nav_dem_height(source, x[k], y[k], &h)
                             ? h
                             : std::numeric_limits<double>::quiet_NaN();
            }
        };
        using geonav_python::Shape;
        // The callable is invoked on the spot, so the pointer captured by the lambda is not used
        // after this call returns.
        return geonav_python::points(geonav_python::In<double, double>{{"lon", "lat"}, {1, 1}},
                                     geonav_python::Out<double>{{Shape{}}},
                                     heights)(lon, lat, py::int_(1));
    }

private:
    std::unique_ptr<geonav_frontend::HeightSource> source_;
};

// The outputs of a terrain geolocation, lines x samples each: the six of the
// table of outputs and the height (float32), and the status (int8).
struct TerrainArrays {
    // In the order of the table of outputs, with the height last.
    std::vector<CArray<float>> values;
    CArray<std::int8_t> status;
    // Raw pointers into the arrays above, which have to outlive every use of it.
    TerrainOut out{};

    explicit TerrainArrays(const ScanLines<float> &scan)
    {
        const std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(scan.lines),
                                                static_cast<py::ssize_t>(scan.samples)};
        // The bound is inclusive to make one array more than the table has: with six outputs, v
        // runs from 0 to 6 and the seventh array is the height.
        for (int v = 0; v <= geonav_frontend::kOutputCount; ++v) values.emplace_back(shape);
        status = CArray<std::int8_t>(shape);
        for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
            out.location[v] = values[static_cast<std::size_t>(v)].mutable_data();
        }
        out.height = values.back().mutable_data();
        out.status = status.mutable_data();
    }

    // With six outputs the tuple has eight items: the six, the height, then the status. Callers
    // unpack by position, so the order is part of the interface.
    py::tuple result() const
    {
        py::list all;
        for (const CArray<float> &v : values) all.append(v);
        all.append(status);
        return py::tuple(all);
    }
};

// Terrain-corrected lines against one Sun vector per line.
py::tuple locate_terrain_with_sun(const Dem &source, const CArray<float> &sun,
                                  const CArray<float> &pos, const CArray<float> &vel,
                                  const CArray<float> &angles, const CArray<float> &view,
                                  bool per_line, const py::object &workers)
{
    // Read from the Python object up front, so that the loop below works with a plain int.
    const int threads = geonav_python::worker_count(workers);
    const ScanLines<float> scan(pos, vel, angles, view, per_line);
    // Line i reads s[3 * i] to s[3 * i + 2], so 10 lines need 30 values.
    geonav_python::size_of(sun, 3 * scan.lines, "sun");
    // Const, yet filled below: the constness covers the pointers in out, not the floats they point
    // to.
    const TerrainArrays arrays(scan);
    const geonav_dem &dem = source.dem();
    const float *s = sun.data(), *p = pos.data(), *v = vel.data(), *r = angles.data();
    scan.run(threads, [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            // The cast views the flat floats as rows of three, so sample j takes elements 3 * j to
            // 3 * j + 2 from the start of the line's views.
            geonav_frontend::locate_terrain_line(
                dem, s + 3 * i, p + 3 * i, v + 3 * i, r + 3 * i,
                reinterpret_cast<const float(*)[3]>(scan.views_from(i)), scan.samples,
                geonav_frontend::terrain_out_from(arrays.out, scan.offset(i)),
                geonav_frontend::Azimuths::kCompass);
        }
    });
    return arrays.result();
}

// The same with the Sun of each line from its UT time (year, day of year,
// seconds of day): geonav_frontend::sun_at, as the ellipsoid geolocation.
py::tuple locate_terrain_with_time(const Dem &source, const CArray<int> &year,
                                   const CArray<int> &day, const CArray<double> &sec,
                                   const CArray<float> &pos, const CArray<float> &vel,
                                   const CArray<float> &angles, const CArray<float> &view,
                                   bool per_line, const py::object &workers)
{
    const int threads = geonav_python::worker_count(workers);
    const ScanLines<float> scan(pos, vel, angles, view, per_line);
    // One time per line, not per sample: the loop indexes all three arrays by line.
    geonav_python::size_of(year, scan.lines, "year");
    geonav_python::size_of(day, scan.lines, "day");
    geonav_python::size_of(sec, scan.lines, "sec");
    const TerrainArrays arrays(scan);
    const geonav_dem &dem = source.dem();
    const int *y = year.data(), *d = day.data();
    const double *t = sec.data();
    const float *p = pos.data(), *v = vel.data(), *r = angles.data();
    scan.run(threads, [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            // Local to the iteration, so that lines on different threads never share a Sun vector.
            // The distance is required by sun_at but not used afterwards.
            float sun[3], distance;
            geonav_frontend::sun_at(y[i], d[i], t[i], sun, distance);
            geonav_frontend::locate_terrain_line(
                dem, sun, p + 3 * i, v + 3 * i, r + 3 * i,
                reinterpret_cast<const float(*)[3]>(scan.views_from(i)), scan.samples,
                geonav_frontend::terrain_out_from(arrays.out, scan.offset(i)),
                geonav_frontend::Azimuths::kCompass);
        }
    });
    return arrays.result();
}

}  // namespace

// Borrows from the Python object: the caller must keep it alive while using the pointer. A handle
// to anything but a Dem makes the cast throw.
const geonav_dem *geonav_python::dem_source(const py::handle &dem)
{
    return &dem.cast<const Dem &>().dem();
}

void geonav_python::register_terrain(py::module_ &m)
{
    // The nodata and angular_unit arguments accept None but have no default, so the caller must
    // state their absence.
    py::class_<Raster>(m, "Raster")
        .def(py::init<const py::array &, const std::vector<double> &, double, double,
                      std::optional<double>, std::optional<double>, bool>(),
             py::arg("values"), py::arg("transform"), py::arg("scale"), py::arg("offset"),
             py::arg("nodata"), py::arg("angular_unit"), py::arg("geographic"));
    // Registered after Raster, so that the generated signature can show its Python name. Pass None
    // as geoid for heights that need none.
    py::class_<Dem>(m, "Dem")
        .def(py::init<const Raster &, std::optional<Raster>, int>(), py::arg("heights"),
             py::arg("geoid"), py::arg("tile") = geonav_frontend::kDemTile)
        .def_property_readonly("min_height", &Dem::min_height)
        .def_property_readonly("max_height", &Dem::max_height)
        .def("height", &Dem::height, py::arg("lon"), py::arg("lat"));
    // Names bind by position: attitude is the C++ parameter angles, and view_per_line is per_line.
    // Reordering either list alone would swap arguments silently where the types agree.
    m.def("locate_terrain_with_sun", &locate_terrain_with_sun, py::arg("dem"), py::arg("sun"),
          py::arg("pos"), py::arg("vel"), py::arg("attitude"), py::arg("view"),
          py::arg("view_per_line"), py::arg("workers") = 1);
    m.def("locate_terrain_with_time", &locate_terrain_with_time, py::arg("dem"), py::arg("year"),
          py::arg("day"), py::arg("sec"), py::arg("pos"), py::arg("vel"), py::arg("attitude"),
          py::arg("view"), py::arg("view_per_line"), py::arg("workers") = 1);
    m.def("raster_file_problem", &geonav_frontend::raster_file_problem, py::arg("path"));
    m.attr("DEM_TILE") = geonav_frontend::kDemTile;
    // The status codes under Python names, taken from the C constants so that the two sides cannot
    // drift apart.
    m.attr("TERRAIN_GROUND") = GEONAV_TERRAIN_GROUND;
    m.attr("TERRAIN_NO_DATA") = GEONAV_TERRAIN_NO_DATA;
    m.attr("TERRAIN_OCCLUDED") = GEONAV_TERRAIN_OCCLUDED;
    m.attr("TERRAIN_LIMITS") = GEONAV_TERRAIN_LIMITS;
    m.attr("TERRAIN_MISS") = GEONAV_TERRAIN_MISS;
}
