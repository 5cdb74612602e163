// Granule files for the inverse command, read with the netCDF C library: the variables the
// Python package's granule reader takes (docs/granules.md), converted as it converts them:
// positions and velocities as doubles, attitude and views rounded once to float by the library's
// conversion, the line times as whole-nanosecond differences from the first line divided once
// by 1e9 (the seconds the package's Swath takes from the decoded times).
#include <dlfcn.h>
#include <netcdf.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "granule_netcdf.h"

namespace geonav_cli {

namespace {

// The netCDF calls the reader makes, looked up in the library loaded at run time (as the
// DEM reader loads GDAL): the library and HDF5 beneath it are mapped only when a granule file
// is read, not by every start of the tool.
struct NetCdf {
    // decltype takes each signature from netcdf.h without using the function itself, so the
    // pointers are typed by the header while the tool needs no link to the library.
    decltype(&::nc_open) open;
    decltype(&::nc_close) close;
    decltype(&::nc_strerror) strerror;
    decltype(&::nc_inq_att) inq_att;
    decltype(&::nc_inq_varid) inq_varid;
    decltype(&::nc_inq_varndims) inq_varndims;
    decltype(&::nc_inq_vardimid) inq_vardimid;
    decltype(&::nc_inq_dim) inq_dim;
    decltype(&::nc_inq_vartype) inq_vartype;
    decltype(&::nc_get_att_text) get_att_text;
    decltype(&::nc_inq_dimid) inq_dimid;
    decltype(&::nc_inq_dimlen) inq_dimlen;
    decltype(&::nc_get_var_longlong) get_var_longlong;
    decltype(&::nc_get_var_double) get_var_double;
    decltype(&::nc_get_var_float) get_var_float;
};

// F is deduced from the member passed in, and the cast is unchecked: the name must be that of the
// function the member was declared from, or calls go through a wrong signature.
template <typename F> void look_up(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("netCDF (" GEONAV_NETCDF_LIBRARY ") lacks ") + name);
    }
}

// The library, loaded once (and kept for the life of the process).
const NetCdf &api()
{
    // The static is initialised by the first call. If loading throws, it stays uninitialised and
    // the next call tries again.
    static const NetCdf loaded = [] {
        // RTLD_NOW resolves the library's functions here, so a broken installation fails at
        // loading and not in the middle of a read; RTLD_LOCAL keeps its symbols from serving
        // libraries loaded later.
        void *library = dlopen(GEONAV_NETCDF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error(
                std::string("cannot load netCDF (" GEONAV_NETCDF_LIBRARY "): ") + dlerror());
        }
        NetCdf n{};
        look_up(library, "nc_open", n.open);
        look_up(library, "nc_close", n.close);
        look_up(library, "nc_strerror", n.strerror);
        look_up(library, "nc_inq_att", n.inq_att);
        look_up(library, "nc_inq_varid", n.inq_varid);
        look_up(library, "nc_inq_varndims", n.inq_varndims);
        look_up(library, "nc_inq_vardimid", n.inq_vardimid);
        look_up(library, "nc_inq_dim", n.inq_dim);
        look_up(library, "nc_inq_vartype", n.inq_vartype);
        look_up(library, "nc_get_att_text", n.get_att_text);
        look_up(library, "nc_inq_dimid", n.inq_dimid);
        look_up(library, "nc_inq_dimlen", n.inq_dimlen);
        look_up(library, "nc_get_var_longlong", n.get_var_longlong);
        look_up(library, "nc_get_var_double", n.get_var_double);
        look_up(library, "nc_get_var_float", n.get_var_float);
        return n;
    }();
    return loaded;
}

// An open file, closed when it goes.
class NcFile {
public:
    // If the open fails, the constructor throws and the destructor does not run, so no invalid id
    // is closed. path_ is set first because fail puts it in the message.
    explicit NcFile(const std::string &path) : path_(path)
    {
        const int status = api().open(path.c_str(), NC_NOWRITE, &id_);
        if (status != NC_NOERR)
            fail(std::string("cannot be read as NetCDF: ") + api().strerror(status));
    }
    ~NcFile() { api().close(id_); }
    // A copy would hold the same id, and the file would be closed twice.
    NcFile(const NcFile &) = delete;
    NcFile &operator=(const NcFile &) = delete;

    [[noreturn]] void fail(const std::string &why) const
    {
        throw std::runtime_error(path_ + ": " + why);
    }
    int id() const { return id_; }

    bool has_global(const char *name) const
    {
        // With null pointers for type and length, the call only tells whether the attribute
        // exists.
        return api().inq_att(id_, NC_GLOBAL, name, nullptr, nullptr) == NC_NOERR;
    }

    // The variable `name` with dims of these names; their lengths.
    std::vector<std::size_t> variable(const char *name, std::vector<const char *> dims,
                                      int &var) const
    {
        if (api().inq_varid(id_, name, &var) != NC_NOERR) fail(std::string("no variable ") + name);
        int ndims = 0;
        api().inq_varndims(id_, var, &ndims);
        std::vector<int> ids(static_cast<std::size_t>(ndims));
        api().inq_vardimid(id_, var, ids.data());
        // Rank, names and order must all match. A wrong rank ends the loop before its first pass,
        // so dims is not indexed past its end.
        bool same = ndims == static_cast<int>(dims.size());
        std::vector<std::size_t> lengths;
        for (int k = 0; same && k < ndims; ++k) {
            // NC_MAX_NAME leaves out the terminating null, hence the extra byte.
            char dim[NC_MAX_NAME + 1];
            std::size_t length = 0;
            api().inq_dim(id_, ids[static_cast<std::size_t>(k)], dim, &length);
            same = std::strcmp(dim, dims[static_cast<std::size_t>(k)]) == 0;
            lengths.push_back(length);
        }
        if (!same) {
            std::string wanted;
            for (const char *d : dims) wanted += std::string(wanted.empty() ? "" : ", ") + d;
            fail(std::string(name) + " does not have the dims (" + wanted + ")");
        }
        nc_type type = NC_NAT;
        api().inq_vartype(id_, var, &type);
        // netCDF numbers its numeric types up to NC_UINT64, with strings and user-defined types
        // above; NC_CHAR lies inside that range and has to be named. The numeric types left are
        // those the nc_get_var calls can convert.
        if (type == NC_CHAR || type == NC_STRING || type > NC_UINT64) {
            fail(std::string(name) + " is not of a real or integer type");
        }
        return lengths;
    }

    std::string text_attribute(int var, const char *name) const
    {
        std::size_t length = 0;
        nc_type type = NC_NAT;
        // A missing attribute and one that is not character data both come back as an empty
        // string, which the caller then meets as units it cannot use.
        if (api().inq_att(id_, var, name, &type, &length) != NC_NOERR || type != NC_CHAR) return {};
        // The length has no terminator counted in and the stored text need not have one, so the
        // string is sized to it exactly.
        std::string value(length, '\0');
        api().get_att_text(id_, var, name, value.data());
        return value;
    }

private:
    std::string path_;
    int id_ = -1;
};

// Nanoseconds in one tick of a CF time unit; 0 for a unit not taken.
std::int64_t nanoseconds_of(const std::string &unit)
{
    static const struct {
        const char *name;
        std::int64_t ns;
    } kUnits[] = {{"nanoseconds", 1},       {"nanosecond", 1},         {"microseconds", 1000},
                  {"microsecond", 1000},    {"milliseconds", 1000000}, {"millisecond", 1000000},
                  {"seconds", 1000000000},  {"second", 1000000000},    {"minutes", 60000000000},
                  {"minute", 60000000000},  {"hours", 3600000000000},  {"hour", 3600000000000},
                  {"days", 86400000000000}, {"day", 86400000000000}};
    for (const auto &u : kUnits) {
        // The match is exact and case-sensitive: "seconds" gives 1000000000, while "Seconds" or
        // "s" gives 0 and is refused by the caller.
        if (unit == u.name) return u.ns;
    }
    return 0;
}

}  // namespace

// granule_netcdf_absent.cpp defines this function and read_granule_netcdf too, so a build must
// take one of the two files and not both.
bool granule_files_supported() { return true; }

// Checks the layout completely before it reads any data: the variables and their dims, the length
// of xyz, then the type and units of the time. The buffers are sized from these checks, so none
// may move below the reads. The file is closed on every way out, by return or by exception.
GranuleArrays read_granule_netcdf(const std::string &path)
{
    const NcFile file(path);
    // Tested before the variables, so that such a granule gets this advice and not a complaint
    // about a missing position.
    if (file.has_global("tle_line1") || file.has_global("tle_line2")) {
        file.fail("a granule that carries its orbit as a TLE: give its swath table "
                  "(geonav.Swath.from_granule(...).write_table(...) propagates it)");
    }
    int time_var = 0, pos_var = 0, vel_var = 0, att_var = 0, view_var = 0;
    // The length of `time` sets the number of lines that the state variables must match; `view`
    // has its own count, the samples across a line.
    const std::size_t lines = file.variable("time", {"y"}, time_var)[0];
    const std::size_t samples = file.variable("view", {"x", "xyz"}, view_var)[0];
    // Pairs each per-line variable with the id to fill in, so that all three pass the same test of
    // dims and length.
    for (const auto &[name, var] : {std::pair<const char *, int *>{"position", &pos_var},
                                    {"velocity", &vel_var},
                                    {"attitude", &att_var}}) {
        if (file.variable(name, {"y", "xyz"}, *var)[0] != lines) {
            file.fail(std::string(name) + " and time have different numbers of lines");
        }
    }
    std::size_t xyz = 0;
    int xyz_id = 0;
    // One test serves all four arrays, as their last dim was matched by this name. The buffers
    // below hold 3 values per line or sample, and a longer xyz would make netCDF write past their
    // end.
    if (api().inq_dimid(file.id(), "xyz", &xyz_id) != NC_NOERR ||
        api().inq_dimlen(file.id(), xyz_id, &xyz) != NC_NOERR || xyz != 3) {
        file.fail("dimension xyz does not have length 3");
    }
    nc_type time_type = NC_NAT;
    api().inq_vartype(file.id(), time_var, &time_type);
    // Reading these as integers would drop the fractions of a tick without an error.
    if (time_type == NC_FLOAT || time_type == NC_DOUBLE) {
        file.fail("time is stored as real numbers; the tool reads integer times (as "
                  "geonav.granules writes them), or give the swath table");
    }
    const std::string units = file.text_attribute(time_var, "units");
    const std::size_t since = units.find(" since ");
    // For "seconds since 2020-01-01" the text before " since " is "seconds". The epoch is not
    // parsed, because only differences from the first line are used.
    const std::int64_t tick =
        since == std::string::npos ? 0 : nanoseconds_of(units.substr(0, since));
    if (tick == 0) {
        file.fail("time has units '" + units +
                  "'; expected '<days, hours, minutes, seconds, "
                  "milliseconds, microseconds or nanoseconds> since <epoch>'");
    }
    std::vector<long long> ticks(lines);
    GranuleArrays arrays;
    arrays.pos.resize(3 * lines);
    arrays.vel.resize(3 * lines);
    arrays.angles.resize(3 * lines);
    arrays.view.resize(3 * samples);
    // Each call reads a whole variable in file order with the last dim fastest, so line i lands at
    // 3*i to 3*i + 2. Empty variables are skipped, and netCDF converts from the stored type to the
    // buffer's.
    if ((lines && api().get_var_longlong(file.id(), time_var, ticks.data()) != NC_NOERR) ||
        (lines && api().get_var_double(file.id(), pos_var, arrays.pos.data()) != NC_NOERR) ||
        (lines && api().get_var_double(file.id(), vel_var, arrays.vel.data()) != NC_NOERR) ||
        (lines && api().get_var_float(file.id(), att_var, arrays.angles.data()) != NC_NOERR) ||
        (samples && api().get_var_float(file.id(), view_var, arrays.view.data()) != NC_NOERR)) {
        file.fail("a variable cannot be read");
    }
    arrays.line_t.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        // Subtracting as integers keeps the difference exact, where large tick counts turned into
        // doubles first could lose their last digits. With no lines the loop does not run and
        // ticks[0] is not touched.
        const long long step = ticks[i] - ticks[0];
        // A difference of more than about 292 years of nanoseconds is no granule's.
        if (step > INT64_MAX / tick || step < INT64_MIN / tick) file.fail("time spans too long");
        // The product is whole nanoseconds and is divided once: millisecond ticks 1000 and 1250
        // give a step of 250, 250000000 ns and 0.25 s. The first line is always 0.
        arrays.line_t[i] = static_cast<double>(step * tick) / 1e9;
    }
    return arrays;
}

}  // namespace geonav_cli
