// geonav._core's ancillary-file functions: the library's OEM, AEM and SP3
// readers, writers and interpolations, and the time-scale and frame
// conversions that take a file's states to Earth-fixed UTC ones.
//
// A read returns an opaque handle (OemFile, AemFile, Sp3File) owning the
// library's handle; the functions beside it copy its metadata and arrays
// into new numpy arrays and interpolate through it.  Reads and
// interpolations run with the interpreter lock released; a handle is never
// changed after its read, so several threads may use one.  A refused file
// raises ValueError with the library's "file:line: FIELD: reason".
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binding.h"
#include "geonav.h"
#include "geonav_constants.h"
#include "geonav_frontend/utc_day.h"

namespace py = pybind11;

namespace geonav_python {
// The definition at the end of the file uses the qualified name geonav_python::register_ancillary,
// which needs this declaration in the namespace first.
void register_ancillary(py::module_ &m);
}

namespace {

using geonav_python::CArray;

// Kept behind a shared_ptr and passed by reference: a copy of the struct would carry the same
// handle and free it a second time.
struct OemFile {
    geonav_oem *handle = nullptr;
    // Also runs for a refused read or parse, when the handle is still null.
    ~OemFile() { geonav_oem_free(handle); }
};
struct AemFile {
    geonav_aem *handle = nullptr;
    ~AemFile() { geonav_aem_free(handle); }
};
struct Sp3File {
    geonav_sp3 *handle = nullptr;
    ~Sp3File() { geonav_sp3_free(handle); }
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the message into a Python ValueError. Being noreturn, it lets callers use the handle
// straight after their null test, with no else branch.
[[noreturn]] void refuse(const geonav_ancillary_error &error)
{
    throw py::value_error(error.message);
}

// A null pointer becomes an empty optional, which Python sees as None; a present but empty string
// stays a string. The text is copied, so it does not depend on the file's lifetime.
std::optional<std::string> text_of(const char *value)
{
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Copies n * width doubles in row order, so the array stays valid after the file is freed. The
// data must hold that many: n = 5 and width = 3 reads 15 values. With n = 0 the pointer is not
// read.
CArray<double> copy_of(const double *data, std::size_t n, std::size_t width)
{
    std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
    // A width of 1 gives shape (n), not (n, 1), so times and clocks come out one-dimensional.
    if (width > 1) shape.push_back(static_cast<py::ssize_t>(width));
    CArray<double> out(shape);
    double *o = out.mutable_data();
    for (std::size_t k = 0; k < n * width; ++k) o[k] = data[k];
    return out;
}

// Null data becomes None, so a caller can tell a quantity that is absent from one whose values are
// zero.
py::object optional_copy(const double *data, std::size_t n, std::size_t width)
{
    if (data == nullptr) return py::none();
    return copy_of(data, n, width);
}

// An n x width array for a library routine to fill. Its elements are not initialised, so entries
// the routine leaves alone mean nothing.
CArray<double> rows(std::size_t n, std::size_t width)
{
    return CArray<double>(
        std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(width)});
}

// Compares the total number of elements, not the shape: an n x 3 array and a flat one of 3n both
// pass. It has to run before the raw pointers go to the library, which gets only the number of
// rows. pybind11 turns invalid_argument into ValueError.
void expect_size(std::size_t size, std::size_t expected, const char *name)
{
    if (size != expected) {
        throw std::invalid_argument(std::string(name) + ": expected " + std::to_string(expected) +
                                    " elements, got " + std::to_string(size));
    }
}

// The keywords and values of a list of pairs as the builders take them.
struct Keywords {
    // Parallel arrays of pointers into the strings of the pairs given to the constructor. Those
    // pairs must outlive this object and stay unchanged, so do not build one from a temporary
    // list.
    std::vector<const char *> keys, values;
    explicit Keywords(const Pairs &pairs)
    {
        // Bound by reference on purpose: a copied pair would die at the end of each pass and leave
        // its two pointers dangling.
        for (const auto &[k, v] : pairs) {
            keys.push_back(k.c_str());
            values.push_back(v.c_str());
        }
    }
    int count() const { return static_cast<int>(keys.size()); }
};

// Runs the library's read and gives its handle an owner. The shared_ptr is made before the call,
// so no allocation can fail between getting the handle and storing it.
template <typename File, typename Read>
std::shared_ptr<File> read_file(const std::string &path, Read read)
{
    geonav_ancillary_error error{};
    auto file = std::make_shared<File>();
    {
        // The inner braces end the release, so the lock is held again before an error is raised or
        // the file is handed to Python. Only C++ objects are used inside them.
        py::gil_scoped_release release;
        file->handle = read(path.c_str(), &error);
    }
    // A null handle is the sign of a refusal; the reason is then in error.
    if (file->handle == nullptr) refuse(error);
    return file;
}

// The counterpart of read_file for text already in memory; name is passed along because there is
// no path. It keeps the interpreter lock while parsing.
template <typename File, typename Parse>
std::shared_ptr<File> parse_text(const py::bytes &text, const std::string &name, Parse parse)
{
    // The copy keeps the length of the bytes object, so a zero byte inside the text is passed on
    // and does not end it early.
    const std::string bytes = text;
    geonav_ancillary_error error{};
    auto file = std::make_shared<File>();
    file->handle = parse(bytes.data(), bytes.size(), name.c_str(), &error);
    if (file->handle == nullptr) refuse(error);
    return file;
}

// ---- OEM ----------------------------------------------------------------

py::tuple oem_records(const OemFile &f, int segment)
{
    // A count of zero is taken to mean that the segment does not exist, and raises IndexError
    // before any array is asked for.
    const std::size_t n = static_cast<std::size_t>(geonav_oem_record_count(f.handle, segment));
    if (n == 0) throw py::index_error("no segment " + std::to_string(segment));
    // The order is days, seconds, positions, velocities, accelerations; the last is None when the
    // library returns no array for them.
    return py::make_tuple(copy_of(geonav_oem_epoch_days(f.handle, segment), n, 1),
                          copy_of(geonav_oem_epoch_seconds(f.handle, segment), n, 1),
                          copy_of(geonav_oem_positions(f.handle, segment), n, 3),
                          copy_of(geonav_oem_velocities(f.handle, segment), n, 3),
                          optional_copy(geonav_oem_accelerations(f.handle, segment), n, 3));
}

// Interpolates at m times given as parallel arrays of days and seconds. The status is returned
// first and not raised, so the caller must look at it before using the two arrays.
py::tuple oem_interpolate(const OemFile &f, int segment, const CArray<double> &days,
                          const CArray<double> &seconds)
{
    const std::size_t m = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(seconds.size()), m, "seconds");
    CArray<double> pos = rows(m, 3), vel = rows(m, 3);
    // Views the contiguous m x 3 buffer as rows of three: p[1][0] is the fourth double. The
    // library writes directly into the arrays that are returned.
    auto *p = reinterpret_cast<double(*)[3]>(pos.mutable_data());
    auto *v = reinterpret_cast<double(*)[3]>(vel.mutable_data());
    int status = 0;
    {
        // The buffers outlive this block: pos and vel are locals, and days and seconds are held by
        // the call.
        py::gil_scoped_release release;
        status = geonav_oem_interpolate(f.handle, segment, days.data(), seconds.data(),
                                        static_cast<long>(m), p, v);
    }
    return py::make_tuple(status, pos, vel);
}

// One segment to write: its metadata, times (days, seconds), positions,
// velocities and accelerations (or None).
using OemSegment =
    std::tuple<Pairs, CArray<double>, CArray<double>, CArray<double>, CArray<double>, py::object>;

// Builds the whole file in memory, segment by segment, and calls geonav_oem_write last, so a
// segment refused in the loop ends the function before the path is used.
void oem_write(const std::string &path, const Pairs &header, const std::vector<OemSegment> &parts)
{
    geonav_ancillary_error error{};
    const Keywords head(header);
    // The unique_ptr frees the builder on every way out, including the exceptions thrown by
    // expect_size, the cast of the accelerations and refuse.
    std::unique_ptr<geonav_oem, void (*)(geonav_oem *)> oem(
        geonav_oem_new(head.keys.data(), head.values.data(), head.count(), &error),
        geonav_oem_free);
    if (!oem) refuse(error);
    for (const auto &[meta, days, seconds, pos, vel, acc_object] : parts) {
        const std::size_t n = static_cast<std::size_t>(days.size());
        // The number of days sets the record count for the other arrays: 4 days need 4 seconds and
        // 12 elements each of pos and vel.
        expect_size(static_cast<std::size_t>(seconds.size()), n, "seconds");
        expect_size(static_cast<std::size_t>(pos.size()), 3 * n, "pos");
        expect_size(static_cast<std::size_t>(vel.size()), 3 * n, "vel");
        // Declared outside the if because the cast may create a new array; it must stay alive
        // until geonav_oem_add_segment has read through a.
        CArray<double> acc;
        // Stays null when the caller passed None, which tells the library that the segment has no
        // accelerations.
        const double(*a)[3] = nullptr;
        if (!acc_object.is_none()) {
            acc = acc_object.cast<CArray<double>>();
            expect_size(static_cast<std::size_t>(acc.size()), 3 * n, "acc");
            a = reinterpret_cast<const double(*)[3]>(acc.data());
        }
        // Points into meta, which belongs to parts and so lives through the call below.
        const Keywords keys(meta);
        // A nonzero result is a refusal, with the reason in error.
        if (geonav_oem_add_segment(
                oem.get(), keys.keys.data(), keys.values.data(), keys.count(), static_cast<long>(n),
                days.data(), seconds.data(), reinterpret_cast<const double(*)[3]>(pos.data()),
                reinterpret_cast<const double(*)[3]>(vel.data()), a, &error) != 0) {
            refuse(error);
        }
    }
    int status = 0;
    {
        // The builder and the path are C++ objects, so the write needs no interpreter lock. The
        // block closes before refuse may throw.
        py::gil_scoped_release release;
        status = geonav_oem_write(oem.get(), path.c_str(), &error);
    }
    if (status != 0) refuse(error);
}

// ---- AEM ----------------------------------------------------------------

py::tuple aem_records(const AemFile &f, int segment)
{
    // Zero records are treated as an unknown segment, as in oem_records.
    const std::size_t n = static_cast<std::size_t>(geonav_aem_record_count(f.handle, segment));
    if (n == 0) throw py::index_error("no segment " + std::to_string(segment));
    // The quaternions are copied four to a row with their components in the order the library
    // stores them; nothing is reordered here.
    return py::make_tuple(copy_of(geonav_aem_epoch_days(f.handle, segment), n, 1),
                          copy_of(geonav_aem_epoch_seconds(f.handle, segment), n, 1),
                          copy_of(geonav_aem_quaternions(f.handle, segment), n, 4));
}

// Follows the same contract as oem_interpolate, with one m x 4 array of quaternions in place of
// positions and velocities: the status comes first and is not raised.
py::tuple aem_interpolate(const AemFile &f, int segment, const CArray<double> &days,
                          const CArray<double> &seconds)
{
    const std::size_t m = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(seconds.size()), m, "seconds");
    CArray<double> q = rows(m, 4);
    auto *out = reinterpret_cast<double(*)[4]>(q.mutable_data());
    int status = 0;
    {
        py::gil_scoped_release release;
        status = geonav_aem_interpolate(f.handle, segment, days.data(), seconds.data(),
                                        static_cast<long>(m), out);
    }
    return py::make_tuple(status, q);
}

using AemSegment = std::tuple<Pairs, CArray<double>, CArray<double>, CArray<double>>;

// Works as oem_write does: the builder takes one segment after another, and the file is written
// only once all of them are accepted.
void aem_write(const std::string &path, const Pairs &header, const std::vector<AemSegment> &parts)
{
    geonav_ancillary_error error{};
    const Keywords head(header);
    std::unique_ptr<geonav_aem, void (*)(geonav_aem *)> aem(
        geonav_aem_new(head.keys.data(), head.values.data(), head.count(), &error),
        geonav_aem_free);
    if (!aem) refuse(error);
    for (const auto &[meta, days, seconds, q] : parts) {
        const std::size_t n = static_cast<std::size_t>(days.size());
        expect_size(static_cast<std::size_t>(seconds.size()), n, "seconds");
        // Four components for each time: 10 records need 40 elements.
        expect_size(static_cast<std::size_t>(q.size()), 4 * n, "quaternions");
        const Keywords keys(meta);
        if (geonav_aem_add_segment(aem.get(), keys.keys.data(), keys.values.data(), keys.count(),
                                   static_cast<long>(n), days.data(), seconds.data(),
                                   reinterpret_cast<const double(*)[4]>(q.data()), &error) != 0) {
            refuse(error);
        }
    }
    int status = 0;
    {
        py::gil_scoped_release release;
        status = geonav_aem_write(aem.get(), path.c_str(), &error);
    }
    if (status != 0) refuse(error);
}

// ---- SP3 ----------------------------------------------------------------

py::list sp3_satellites(const Sp3File &f)
{
    // The position of a name in this list is the satellite number that sp3_records and
    // sp3_interpolate take.
    py::list out;
    const int n = geonav_sp3_satellite_count(f.handle);
    for (int k = 0; k < n; ++k) out.append(std::string(geonav_sp3_satellite(f.handle, k)));
    return out;
}

// All satellites share this one table of epochs: row i of the arrays from sp3_records belongs to
// epoch i here.
py::tuple sp3_epochs(const Sp3File &f)
{
    const std::size_t n = static_cast<std::size_t>(geonav_sp3_epoch_count(f.handle));
    return py::make_tuple(copy_of(geonav_sp3_epoch_days(f.handle), n, 1),
                          copy_of(geonav_sp3_epoch_seconds(f.handle), n, 1));
}

py::tuple sp3_records(const Sp3File &f, int k)
{
    // The index needs its own test because the epoch count below does not depend on k, so a wrong
    // k would not show up as a count of zero. Negative numbers are refused too: -1 does not mean
    // the last satellite.
    if (k < 0 || k >= geonav_sp3_satellite_count(f.handle)) {
        throw py::index_error("no satellite " + std::to_string(k));
    }
    const std::size_t n = static_cast<std::size_t>(geonav_sp3_epoch_count(f.handle));
    // Positions and clocks are copied unconditionally, while velocities and clock rates become
    // None when the library returns no array for them.
    return py::make_tuple(copy_of(geonav_sp3_positions(f.handle, k), n, 3),
                          copy_of(geonav_sp3_clocks(f.handle, k), n, 1),
                          optional_copy(geonav_sp3_velocities(f.handle, k), n, 3),
                          optional_copy(geonav_sp3_clock_rates(f.handle, k), n, 1));
}

// The satellite number and the degree go to the library as given, and its status is returned first
// for the caller to examine.
py::tuple sp3_interpolate(const Sp3File &f, int k, int degree, const CArray<double> &days,
                          const CArray<double> &seconds)
{
    const std::size_t m = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(seconds.size()), m, "seconds");
    CArray<double> pos = rows(m, 3), vel = rows(m, 3);
    auto *p = reinterpret_cast<double(*)[3]>(pos.mutable_data());
    auto *v = reinterpret_cast<double(*)[3]>(vel.mutable_data());
    int status = 0;
    {
        py::gil_scoped_release release;
        status = geonav_sp3_interpolate(f.handle, k, degree, days.data(), seconds.data(),
                                        static_cast<long>(m), p, v);
    }
    return py::make_tuple(status, pos, vel);
}

// ---- Time scales and frames ---------------------------------------------

using geonav::kSecondsPerDay;

// Times of a file's scale (day at 0h, seconds after it) to UTC days and
// seconds of the UTC day (0 to below its length): the worst status, and the
// two arrays.
py::tuple to_utc(int scale, const CArray<double> &days, const CArray<double> &seconds)
{
    const std::size_t n = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(seconds.size()), n, "seconds");
    CArray<double> out_days(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    CArray<double> out_seconds(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    double *od = out_days.mutable_data(), *os = out_seconds.mutable_data();
    const double *d = days.data(), *s = seconds.data();
    // Keeps the largest status met, so a positive one from a single time is still reported after
    // later times succeed. A negative status replaces it and ends the loop; the entries from that
    // time on are then not set.
    int worst = NAV_TIME_OK;
    {
        py::gil_scoped_release release;
        for (std::size_t k = 0; k < n; ++k) {
            // UTC times are copied untouched, so 86400.5 s within a leap second is not carried
            // into the next day.
            if (scale == NAV_TIME_UTC) {
                od[k] = d[k];
                os[k] = s[k];
                continue;
            }
            double a = 0.0, b = 0.0;
            // The source scale is not UTC here, so its days all have 86400 s and a fixed divisor
            // is right.
            const int status =
                nav_time_convert(scale, NAV_TIME_UTC, d[k], s[k] / kSecondsPerDay, 0.0, &a, &b);
            if (status < 0) {
                worst = status;
                break;
            }
            if (status > worst) worst = status;
            // The UTC quasi Julian date's fraction is of the day's own length.
            const double whole = std::floor(b);
            const double day = a + whole;
            od[k] = day;
            // The length is looked up for the day after the carry, not for a, since the two may
            // differ. On a day of 86401 s a fraction of 0.5 is 43200.5 s.
            os[k] = (b - whole) * geonav_frontend::utc_day_seconds(day);
        }
    }
    return py::make_tuple(worst, out_days, out_seconds);
}

// UTC days and seconds of the day to the Julian dates of a scale as the
// interpolations take them (day, seconds after it).
py::tuple from_utc(int scale, const CArray<double> &days, const CArray<double> &seconds)
{
    const std::size_t n = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(seconds.size()), n, "seconds");
    CArray<double> out_days(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    CArray<double> out_seconds(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
    double *od = out_days.mutable_data(), *os = out_seconds.mutable_data();
    const double *d = days.data(), *s = seconds.data();
    int worst = NAV_TIME_OK;
    {
        py::gil_scoped_release release;
        for (std::size_t k = 0; k < n; ++k) {
            // No conversion is needed, and skipping it returns the seconds bit for bit.
            if (scale == NAV_TIME_UTC) {
                od[k] = d[k];
                os[k] = s[k];
                continue;
            }
            double a = 0.0, b = 0.0;
            // Divides by the length of that very UTC day. At 86400 s into a day of 86401 s the
            // fraction is still below 1, inside the leap second; dividing by 86400 would give
            // exactly 1, the start of the next day.
            const int status = nav_time_convert(NAV_TIME_UTC, scale, d[k],
                                                s[k] / geonav_frontend::utc_day_seconds(d[k]), 0.0, &a, &b);
            if (status < 0) {
                worst = status;
                break;
            }
            // Same rule as in to_utc: the largest status wins unless a negative one has ended the
            // loop.
            if (status > worst) worst = status;
            // Unlike to_utc, this does not carry whole days: if b comes back as 1.0002, the
            // seconds are 86417.28 with the day unchanged. Day and seconds must therefore be read
            // together.
            od[k] = a;
            os[k] = b * kSecondsPerDay;
        }
    }
    return py::make_tuple(worst, out_days, out_seconds);
}

// The UTC two-part Julian dates of UTC days and seconds of the day, as the
// frame routines take them (the fraction of a leap-second day is of 86401 s).
void utc_dates(const CArray<double> &days, const CArray<double> &seconds, std::vector<double> &a,
               std::vector<double> &b)
{
    const std::size_t n = static_cast<std::size_t>(days.size());
    // Also serves as the check of seconds for frame_convert and quaternion_angles, which do not
    // make it themselves.
    expect_size(static_cast<std::size_t>(seconds.size()), n, "seconds");
    a.resize(n);
    b.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        a[k] = days.data()[k];
        // The divisor is the length of the day in a[k]: 43200 s is 0.5 on an ordinary day and
        // slightly less on a longer one.
        b[k] = seconds.data()[k] / geonav_frontend::utc_day_seconds(a[k]);
    }
}

// The Earth orientation of each time: n x 5 (dut1, xp, yp, dx, dy) or None.
std::vector<geonav_eop> eop_rows(const py::object &eop, std::size_t n)
{
    std::vector<geonav_eop> out;
    // An empty vector stands for no orientation data; the callers pass it to the library as a null
    // pointer.
    if (eop.is_none()) return out;
    // Holds the converted array for as long as the row pointers below read from it.
    const auto table = eop.cast<CArray<double>>();
    expect_size(static_cast<std::size_t>(table.size()), 5 * n, "eop");
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double *row = table.data() + 5 * k;
        // The columns fill the members of geonav_eop by position, so the column order must match
        // the order in which the struct declares them.
        out[k] = geonav_eop{row[0], row[1], row[2], row[3], row[4]};
    }
    return out;
}

// An inertial frame's states to Earth-fixed ones (inverse: the other way) at
// UTC days and seconds: (status, r, v).
py::tuple frame_convert(bool to_itrs, int frame, const CArray<double> &days,
                        const CArray<double> &seconds, const py::object &eop,
                        const CArray<double> &r, const CArray<double> &v)
{
    const std::size_t n = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(r.size()), 3 * n, "r");
    expect_size(static_cast<std::size_t>(v.size()), 3 * n, "v");
    // The library counts states in an int. The test comes before the casts below, which could not
    // hold a larger n.
    if (n > static_cast<std::size_t>(INT_MAX)) throw std::invalid_argument("too many states");
    std::vector<double> a, b;
    utc_dates(days, seconds, a, b);
    const std::vector<geonav_eop> orientation = eop_rows(eop, n);
    CArray<double> r_out = rows(n, 3), v_out = rows(n, 3);
    const auto *ri = reinterpret_cast<const double(*)[3]>(r.data());
    const auto *vi = reinterpret_cast<const double(*)[3]>(v.data());
    auto *ro = reinterpret_cast<double(*)[3]>(r_out.mutable_data());
    auto *vo = reinterpret_cast<double(*)[3]>(v_out.mutable_data());
    // Null says that no orientation was given. The pointer is into a local vector, which outlives
    // the call.
    const geonav_eop *e = orientation.empty() ? nullptr : orientation.data();
    int status = 0;
    {
        // The times and orientations are C++ copies and the state arrays are held by this call, so
        // the lock can be released for the whole batch.
        py::gil_scoped_release release;
        // Both directions take the same arguments in the same order; only the routine differs.
        status = to_itrs ? nav_frame_to_itrs(frame, a.data(), b.data(), e, static_cast<int>(n), ri,
                                             vi, ro, vo)
                         : nav_frame_from_itrs(frame, a.data(), b.data(), e, static_cast<int>(n),
                                               ri, vi, ro, vo);
    }
    return py::make_tuple(status, r_out, v_out);
}

// Body-from-reference matrices (n x 3 x 3) of n quaternions: (status, B).
py::tuple quaternion_matrices(const CArray<double> &q, int layout, int direction)
{
    // The division rounds down, and the check multiplies back to catch a remainder: 10 elements
    // give n = 2, which expects 8, and the call is refused.
    const std::size_t n = static_cast<std::size_t>(q.size()) / 4;
    expect_size(static_cast<std::size_t>(q.size()), 4 * n, "q");
    CArray<double> out(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), 3, 3});
    auto *m = reinterpret_cast<double(*)[3][3]>(out.mutable_data());
    int status = NAV_ATTITUDE_OK;
    // Stops at the first quaternion that fails and returns its status; the matrices from there on
    // are not to be used.
    for (std::size_t k = 0; k < n && status == NAV_ATTITUDE_OK; ++k) {
        status = nav_quaternion_matrix(q.data() + 4 * k, layout, direction, m[k]);
    }
    return py::make_tuple(status, out);
}

// Has the digits of geonav::kDegreesPerRadian, the full form and not the shortened one. Keep the
// two equal, because results are compared to the last bit.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Attitude angles (degrees about the orbit frame's x, y, z, as nav_gd_orient
// takes them) of n body quaternions at the lines' UTC times and Earth-fixed
// states: (status, angles).  The sensor axes are the body axes.  The matrix
// A of the angles, A = M O^T with M the body axes in Earth-fixed components
// and O nav_gd_orient's orbit frame, is (Rz Ry) Rx (euler), so its last row
// is (sin y, -cos y sin x, cos y cos x) and its first column
// (cos z cos y, -sin z cos y, .).  A negative status is the frame routines'
// (nothing meaningful written), or -100 less the attitude routines' status.
py::tuple quaternion_angles(const CArray<double> &q, int layout, int direction, int reference,
                            const CArray<double> &days, const CArray<double> &seconds,
                            const py::object &eop, const CArray<float> &pos,
                            const CArray<float> &vel)
{
    // The number of days sets the line count for q, pos and vel; seconds is checked by utc_dates
    // below.
    const std::size_t n = static_cast<std::size_t>(days.size());
    expect_size(static_cast<std::size_t>(q.size()), 4 * n, "q");
    expect_size(static_cast<std::size_t>(pos.size()), 3 * n, "pos");
    expect_size(static_cast<std::size_t>(vel.size()), 3 * n, "vel");
    std::vector<double> a, b;
    utc_dates(days, seconds, a, b);
    const std::vector<geonav_eop> orientation = eop_rows(eop, n);
    // Quaternions given against the Earth-fixed frame need no rotation, so rot stays empty for
    // them and the loop must not index it.
    const bool inertial = reference != NAV_ATTITUDE_ITRS;
    std::vector<geonav_frame_rotation> rot(inertial ? n : 0);
    int status = 0;
    if (inertial && n > 0) {
        // All the rotations are fetched in one call before the loop. A negative status ends the
        // function here; any other is kept and returned with the angles.
        status = nav_frame_rotations(reference, a.data(), b.data(),
                                     orientation.empty() ? nullptr : orientation.data(),
                                     static_cast<int>(n), rot.data());
        if (status < 0) return py::make_tuple(status, rows(n, 3));
    }
    CArray<double> out = rows(n, 3);
    double *angles = out.mutable_data();
    // The quaternion of no rotation, scalar first, used below to obtain the orbit frame itself.
    const double identity[4] = {1.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < n; ++k) {
        double body[3][3];
        int s = nav_quaternion_matrix(q.data() + 4 * k, layout, direction, body);
        // The offset keeps these failures apart from the frame routines' negative statuses: s = 2
        // comes back as -102. Angles of earlier lines are already in out, those from this line on
        // are not.
        if (s != NAV_ATTITUDE_OK) return py::make_tuple(-100 - s, out);
        // M = B T, T taking Earth-fixed components into the reference: rot.m^T.
        double m[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (!inertial) {
                    // The reference is already Earth-fixed, so T is the identity and M equals B.
                    m[i][j] = body[i][j];
                    continue;
                }
                double sum = 0.0;
                // The index order m[j][l], not m[l][j], is what applies the transpose; swapping it
                // would rotate the wrong way.
                for (int l = 0; l < 3; ++l) sum += body[i][l] * rot[k].m[j][l];
                m[i][j] = sum;
            }
        }
        float orbit_rows[3][3], coef[10];
        // The routine takes an array of row pointers, so this one points at the three rows of
        // orbit_rows. It also fills coef, which is not used here.
        float *orbit[3] = {orbit_rows[0], orbit_rows[1], orbit_rows[2]};
        // An identity attitude relative to the orbit frame makes the body axes coincide with the
        // orbit axes, so orbit_rows receives O for this position and velocity. Taking it from the
        // library keeps the angles consistent with the frame it uses.
        s = nav_quaternion_orient(identity, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY,
                                  NAV_ATTITUDE_ORBIT, nullptr, nullptr, pos.data() + 3 * k,
                                  vel.data() + 3 * k, orbit, coef);
        if (s != NAV_ATTITUDE_OK) return py::make_tuple(-100 - s, out);
        double att[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                // Element (i, j) is the dot product of body axis i and orbit axis j, again a
                // product with a transpose. When the two frames coincide, att is close to the
                // identity and all three angles are close to zero.
                for (int l = 0; l < 3; ++l) sum += m[i][l] * static_cast<double>(orbit_rows[j][l]);
                att[i][j] = sum;
            }
        }
        // The orbit rows are in single precision, so rounding can bring the sine slightly beyond
        // 1, such as 1.0000001, where asin would give NaN.
        const double sy = std::fmax(-1.0, std::fmin(1.0, att[2][0]));
        // The common factor cos y is not negative and cancels in atan2, which leaves x with its
        // full range of signs. With x = 30 and y = 0 the last row is (0, -0.5, 0.866), and
        // atan2(0.5, 0.866) gives 30 back.
        angles[3 * k + 0] = std::atan2(-att[2][1], att[2][2]) * kDegreesPerRadian;
        // asin limits y to -90..90 degrees. Near either end cos y approaches zero, and the other
        // two angles can no longer be told apart reliably.
        angles[3 * k + 1] = std::asin(sy) * kDegreesPerRadian;
        // Uses the first column in the same way: the minus sign undoes that of -sin z cos y.
        angles[3 * k + 2] = std::atan2(-att[1][0], att[0][0]) * kDegreesPerRadian;
    }
    return py::make_tuple(status, out);
}

// The ways in of one kind of file and its header look-up:
// prefix_read(path), prefix_parse(text, name) and prefix_header(file, key),
// the file's argument named prefix and the look-up's named key.
template <typename File, typename Read, typename Parse, typename Header>
void def_file(py::module_ &m, const std::string &prefix, const char *key, Read read, Parse parse,
              Header header)
{
    // The lambdas capture the library functions by value, so they stay valid after def_file
    // returns. pybind11 copies the names during def, so the temporary strings built from prefix
    // may go.
    m.def(
        (prefix + "_read").c_str(),
        [read](const std::string &p) { return read_file<File>(p, read); }, py::arg("path"));
    m.def(
        (prefix + "_parse").c_str(),
        [parse](const py::bytes &t, const std::string &n) { return parse_text<File>(t, n, parse); },
        py::arg("text"), py::arg("name"));
    // A null answer from the library reaches Python as None through text_of.
    m.def(
        (prefix + "_header").c_str(),
        [header](const File &f, const std::string &k) {
            return text_of(header(f.handle, k.c_str()));
        },
        py::arg(prefix.c_str()), py::arg(key));
}

// The segments of a kind of file: prefix_segment_count(file) and
// prefix_metadata(file, segment, keyword).
template <typename File, typename Count, typename Metadata>
void def_segments(py::module_ &m, const std::string &prefix, Count count, Metadata metadata)
{
    // Used for OEM and AEM; SP3 data is addressed by satellite number instead.
    m.def(
        (prefix + "_segment_count").c_str(), [count](const File &f) { return count(f.handle); },
        py::arg(prefix.c_str()));
    m.def(
        (prefix + "_metadata").c_str(),
        [metadata](const File &f, int s, const std::string &k) {
            return text_of(metadata(f.handle, s, k.c_str()));
        },
        py::arg(prefix.c_str()), py::arg("segment"), py::arg("keyword"));
}

}  // namespace

void geonav_python::register_ancillary(py::module_ &m)
{
    // The shared_ptr holder matches what read_file and parse_text return. No constructor is bound,
    // so Python gets these objects only from a read or a parse. The classes come before the
    // functions so that the generated signatures can name them.
    py::class_<OemFile, std::shared_ptr<OemFile>>(m, "OemFile");
    py::class_<AemFile, std::shared_ptr<AemFile>>(m, "AemFile");
    py::class_<Sp3File, std::shared_ptr<Sp3File>>(m, "Sp3File");

    def_file<OemFile>(m, "oem", "keyword", geonav_oem_read, geonav_oem_parse, geonav_oem_header);
    def_segments<OemFile>(m, "oem", geonav_oem_segment_count, geonav_oem_metadata);
    m.def("oem_records", &oem_records, py::arg("oem"), py::arg("segment"));
    m.def("oem_interpolate", &oem_interpolate, py::arg("oem"), py::arg("segment"), py::arg("days"),
          py::arg("seconds"));
    m.def("oem_write", &oem_write, py::arg("path"), py::arg("header"), py::arg("segments"));

    def_file<AemFile>(m, "aem", "keyword", geonav_aem_read, geonav_aem_parse, geonav_aem_header);
    def_segments<AemFile>(m, "aem", geonav_aem_segment_count, geonav_aem_metadata);
    m.def("aem_records", &aem_records, py::arg("aem"), py::arg("segment"));
    m.def("aem_interpolate", &aem_interpolate, py::arg("aem"), py::arg("segment"), py::arg("days"),
          py::arg("seconds"));
    m.def("aem_write", &aem_write, py::arg("path"), py::arg("header"), py::arg("segments"));

    // The look-up's argument is called name here, not keyword as for the other two kinds; callers
    // using keyword arguments depend on that.
    def_file<Sp3File>(m, "sp3", "name", geonav_sp3_read, geonav_sp3_parse, geonav_sp3_header);
    m.def("sp3_satellites", &sp3_satellites, py::arg("sp3"));
    m.def("sp3_epochs", &sp3_epochs, py::arg("sp3"));
    m.def("sp3_records", &sp3_records, py::arg("sp3"), py::arg("satellite"));
    m.def("sp3_interpolate", &sp3_interpolate, py::arg("sp3"), py::arg("satellite"),
          py::arg("degree"), py::arg("days"), py::arg("seconds"));

    m.def("time_to_utc", &to_utc, py::arg("scale"), py::arg("days"), py::arg("seconds"));
    m.def("time_from_utc", &from_utc, py::arg("scale"), py::arg("days"), py::arg("seconds"));
    // This and frame_from_itrs share frame_convert and differ only in the flag, so their arguments
    // and results have the same form.
    m.def(
        "frame_to_itrs",
        [](int frame, const CArray<double> &d, const CArray<double> &s, const py::object &eop,
           const CArray<double> &r,
           const CArray<double> &v) { return frame_convert(true, frame, d, s, eop, r, v); },
        py::arg("frame"), py::arg("days"), py::arg("seconds"), py::arg("eop"), py::arg("r"),
        py::arg("v"));
    m.def(
        "frame_from_itrs",
        [](int frame, const CArray<double> &d, const CArray<double> &s, const py::object &eop,
           const CArray<double> &r,
           const CArray<double> &v) { return frame_convert(false, frame, d, s, eop, r, v); },
        py::arg("frame"), py::arg("days"), py::arg("seconds"), py::arg("eop"), py::arg("r"),
        py::arg("v"));
    m.def("quaternion_matrices", &quaternion_matrices, py::arg("q"), py::arg("layout"),
          py::arg("direction"));
    m.def("quaternion_angles", &quaternion_angles, py::arg("q"), py::arg("layout"),
          py::arg("direction"), py::arg("reference"), py::arg("days"), py::arg("seconds"),
          py::arg("eop"), py::arg("pos"), py::arg("vel"));
    // The casts give Python plain integers, the type that the scale and frame arguments above
    // accept.
    m.attr("TIME_UTC") = static_cast<int>(NAV_TIME_UTC);
    m.attr("TIME_TAI") = static_cast<int>(NAV_TIME_TAI);
    m.attr("TIME_TT") = static_cast<int>(NAV_TIME_TT);
    m.attr("TIME_GPS") = static_cast<int>(NAV_TIME_GPS);
    m.attr("FRAME_GCRS") = static_cast<int>(NAV_FRAME_GCRS);
    m.attr("FRAME_J2000") = static_cast<int>(NAV_FRAME_J2000);
    m.attr("FRAME_MOD") = static_cast<int>(NAV_FRAME_MOD);
    m.attr("FRAME_TOD") = static_cast<int>(NAV_FRAME_TOD);
    m.attr("FRAME_TEME") = static_cast<int>(NAV_FRAME_TEME);
    m.attr("ANCILLARY_NO_METHOD") = GEONAV_ANCILLARY_NO_METHOD;
}
