// The terrain part of geonav._core: a height source prepared from arrays
// that the Python layer read (the grids stay owned by their numpy arrays,
// referenced here for the life of the source), and the terrain-corrected
// geolocation of lines of samples.
//
// As for the ellipsoid geolocation of locate.cpp, a sample whose line of
// sight does not meet the Earth in front of the sensor, and every sample of
// a line whose position lies inside the ellipsoid, is NaN in the six angles
// and positions (and in the height), with the status GEONAV_TERRAIN_MISS.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geonav.h"
#include "line_arrays.h"
#include "terrain.h"

namespace py = pybind11;

namespace {

using geonav_python::CArray;

// Checks numpy height grids, describes them to the C library, and runs its height lookup and
// line-by-line geolocation over them. hold_grid turns one array into a HeldGrid or throws; Dem's
// constructor builds one for the heights and, if given, one for the geoid, then hands both to
// nav_dem_init together with storage for the tile bounds. Only a fully constructed Dem reaches
// height or locate_terrain, which read its geonav_dem with the interpreter lock released. Library
// error codes become exceptions through error_text, while locate_terrain returns its per-sample
// status as data.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What a library error code means, for the exception's message.
std::string error_text(int code)
{
    switch (code) {
    case GEONAV_TERRAIN_EGRID:
        return "the grid has no values, an empty size or an unknown value type";
    case GEONAV_TERRAIN_ESTEP:
        return "the grid's step is zero or not finite, its origin not finite, or it is rotated";
    case GEONAV_TERRAIN_EDEM:
        return "the height source is not prepared, or its bounds are not finite and ordered";
    default:
        return "error " + std::to_string(code);
    }
}

// A grid over a 2-D array of float32 or int16, which it keeps alive.
struct HeldGrid {
    // Holds a reference to the numpy array, because grid.values is a bare pointer into that
    // array's buffer. Moving a HeldGrid leaves that pointer valid, since the buffer itself does
    // not move.
    py::array values;
    geonav_grid grid{};
};

// Fills the C description field by field after checking what the casts and the raw pointer rely
// on. Each failure throws invalid_argument prefixed with name, as in "geoid: too many rows or
// columns", so the caller can tell which grid was refused.
HeldGrid hold_grid(const py::array &values, const std::vector<double> &transform, double scale,
                   double offset, std::optional<double> nodata, const char *name)
{
    if (values.ndim() != 2) {
        throw std::invalid_argument(std::string(name) + ": expected a 2-D array of heights");
    }
    if (transform.size() != 6) {
        throw std::invalid_argument(std::string(name) + ": the geotransform has six numbers");
    }
    // Must come before the casts to int below, which would otherwise change a larger size.
    if (values.shape(0) > INT_MAX || values.shape(1) > INT_MAX) {
        throw std::invalid_argument(std::string(name) + ": too many rows or columns");
    }
    HeldGrid h;
    // The test is for the identical dtype object, so a float32 array in non-native byte order is
    // refused too.
    if (values.dtype().is(py::dtype::of<float>())) {
        h.grid.type = GEONAV_GRID_FLOAT32;
    } else if (values.dtype().is(py::dtype::of<std::int16_t>())) {
        h.grid.type = GEONAV_GRID_INT16;
    } else {
        throw std::invalid_argument(std::string(name) + ": values must be float32 or int16");
    }
    // The C side gets a base pointer, a width and a height but no strides, so a transposed or
    // stepped view would be read at the wrong elements.
    if (!(values.flags() & py::array::c_style)) {
        throw std::invalid_argument(std::string(name) + ": values must be C-ordered");
    }
    h.values = values;
    for (int k = 0; k < 6; ++k) {
        h.grid.transform[k] = transform[static_cast<std::size_t>(k)];
    }
    h.grid.height = static_cast<int>(values.shape(0));
    h.grid.width = static_cast<int>(values.shape(1));
    h.grid.values = values.data();
    h.grid.scale = scale;
    h.grid.offset = offset;
    // The flag keeps "no nodata value" distinct from a nodata value of 0, because both leave 0.0
    // in the nodata field.
    h.grid.has_nodata = nodata.has_value() ? 1 : 0;
    h.grid.nodata = nodata.value_or(0.0);
    // Runs last, when every field of the description is set.
    const int status = nav_grid_check(&h.grid);
    if (status != 0) {
        throw std::invalid_argument(std::string(name) + ": " + error_text(status));
    }
    return h;
}

// The prepared source: the grids, the tile bounds and the geonav_dem that
// points to them.  Not copyable (the pointers are into this object).
class Dem {
public:
    // heights_ is built first, in the initializer list, since the tile count and nav_dem_init both
    // need its grid. If a later step throws, the members already built are released and no Dem
    // exists.
    Dem(const py::array &values, const std::vector<double> &transform, double scale, double offset,
        std::optional<double> nodata, std::optional<py::array> geoid,
        std::optional<std::vector<double>> geoid_transform, int tile)
        : heights_(hold_grid(values, transform, scale, offset, nodata, "heights"))
    {
        // A geoid_transform passed without a geoid is ignored; a geoid without its transform is an
        // error.
        if (geoid.has_value()) {
            if (!geoid_transform.has_value()) {
                throw std::invalid_argument("geoid: a geotransform is needed");
            }
            // The geoid is taken as stored: scale 1, offset 0 and no nodata value.
            geoid_ = std::make_unique<HeldGrid>(
                hold_grid(*geoid, *geoid_transform, 1.0, 0.0, std::nullopt, "geoid"));
        }
        if (tile < 0) {
            throw std::invalid_argument("tile: must be 0 or more");
        }
        // Two floats per tile, so 12 tiles need 24. The vector must not be resized after
        // nav_dem_init, which receives a pointer to its storage.
        bounds_.resize(2 * nav_dem_tile_count(&heights_.grid, tile));
        const int status = nav_dem_init(&dem_, &heights_.grid, geoid_ ? &geoid_->grid : nullptr,
                                        tile, bounds_.empty() ? nullptr : bounds_.data());
        if (status != 0) {
            throw std::invalid_argument("height source: " + error_text(status));
        }
    }
    Dem(const Dem &) = delete;
    Dem &operator=(const Dem &) = delete;

    const geonav_dem &dem() const { return dem_; }
    double min_height() const { return dem_.min_height; }
    double max_height() const { return dem_.max_height; }

    // Ground heights (metres above the ellipsoid) at points; NaN without
    // data.
    CArray<double> height(const CArray<double> &lon, const CArray<double> &lat) const
    {
        if (lon.size() != lat.size()) {
            throw std::invalid_argument("lon and lat: expected the same number of points");
        }
        const auto n = static_cast<std::size_t>(lon.size());
        // The result is one-dimensional whatever the shape of lon and lat, because only their
        // total sizes are compared.
        CArray<double> out(static_cast<py::ssize_t>(n));
        double *o = out.mutable_data();
        const double *x = lon.data();
        const double *y = lat.data();
        {
            py::gil_scoped_release release;
            for (std::size_t k = 0; k < n; ++k) {
                double h;
                // h starts uninitialized and is read only when the call returns nonzero.
                o[k] = nav_dem_height(&dem_, x[k], y[k], &h) ? h : std::nan("");
            }
        }
        return out;
    }

private:
    HeldGrid heights_;
    // Null when there is no geoid, which the constructor passes on as a null grid pointer.
    std::unique_ptr<HeldGrid> geoid_;
    std::vector<float> bounds_;
    geonav_dem dem_{};
};

// Terrain-corrected lines: the outputs, lines x samples each.
py::tuple locate_terrain(const Dem &source, const CArray<float> &sun, const CArray<float> &pos,
                         const CArray<float> &vel, const CArray<float> &angles,
                         const CArray<float> &view, bool per_line)
{
    const geonav_python::LineShape lines_samples =
        geonav_python::line_shape(pos, vel, angles, view, per_line);
    const std::size_t lines = lines_samples.lines;
    const auto samples = static_cast<std::size_t>(lines_samples.samples);
    geonav_python::size_of(sun, 3 * lines, "sun");
    const std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(lines),
                                            static_cast<py::ssize_t>(samples)};
    std::vector<CArray<float>> outs;
    for (int k = 0; k < 7; ++k) {
        outs.emplace_back(shape);
    }
    CArray<std::int8_t> status_out(shape);
    float *o[7];
    for (int k = 0; k < 7; ++k) {
        o[k] = outs[static_cast<std::size_t>(k)].mutable_data();
    }
    // The array pointers are taken while the lock is still held; the loop below then works on raw
    // memory and creates no Python objects.
    std::int8_t *st = status_out.mutable_data();
    const geonav_dem &dem = source.dem();
    {
        py::gil_scoped_release release;
        // One line's statuses as int, the type the library writes, reused for each line and
        // narrowed to int8 on copying out.
        std::vector<int> status(samples);
        const int n = static_cast<int>(samples);
        for (std::size_t i = 0; i < lines; ++i) {
            const std::size_t at = i * samples;
            const float *v = view.data() + (per_line ? 3 * at : 0);
            const auto *view_rows = reinterpret_cast<const float(*)[3]>(v);
            const float *p = pos.data() + 3 * i;
            // The argument order differs from the tuple's: o[6] is passed third here but returned
            // seventh. Keep the two in step when adding or moving an output.
            nav_terrain_line(&dem, sun.data() + 3 * i, p, vel.data() + 3 * i, angles.data() + 3 * i,
                             view_rows, n, o[0] + at, o[1] + at, o[6] + at, o[2] + at, o[3] + at,
                             o[4] + at, o[5] + at, status.data());
            for (std::size_t k = 0; k < samples; ++k) {
                st[at + k] = static_cast<std::int8_t>(status[k]);
                // Overwrites all seven outputs of a missed sample, whatever the library left
                // there; samples with another status keep the library's values.
                if (status[k] == GEONAV_TERRAIN_MISS) {
                    for (float *out : o) {
                        out[at + k] = kNaN;
                    }
                }
            }
        }
    }
    return py::make_tuple(outs[0], outs[1], outs[2], outs[3], outs[4], outs[5], outs[6],
                          status_out);
}

}  // namespace

void geonav_python::register_terrain(py::module_ &m)
{
    // No argument has a default, so Python must pass all eight, with None for an absent nodata,
    // geoid or geoid_transform.
    py::class_<Dem>(m, "Dem")
        .def(py::init<const py::array &, const std::vector<double> &, double, double,
                      std::optional<double>, std::optional<py::array>,
                      std::optional<std::vector<double>>, int>(),
             py::arg("values"), py::arg("transform"), py::arg("scale"), py::arg("offset"),
             py::arg("nodata"), py::arg("geoid"), py::arg("geoid_transform"), py::arg("tile"))
        .def_property_readonly("min_height", &Dem::min_height)
        .def_property_readonly("max_height", &Dem::max_height)
        .def("height", &Dem::height, py::arg("lon"), py::arg("lat"));
    m.def("locate_terrain", &locate_terrain, py::arg("dem"), py::arg("sun"), py::arg("pos"),
          py::arg("vel"), py::arg("attitude"), py::arg("view"), py::arg("view_per_line"));
    // These are the values found in the status array, exported so that Python code can compare by
    // name.
    m.attr("TERRAIN_GROUND") = GEONAV_TERRAIN_GROUND;
    m.attr("TERRAIN_NO_DATA") = GEONAV_TERRAIN_NO_DATA;
    m.attr("TERRAIN_OCCLUDED") = GEONAV_TERRAIN_OCCLUDED;
    m.attr("TERRAIN_LIMITS") = GEONAV_TERRAIN_LIMITS;
    m.attr("TERRAIN_MISS") = GEONAV_TERRAIN_MISS;
}
