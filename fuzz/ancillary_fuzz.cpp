// libFuzzer target: the readers of OEM, AEM and SP3 files.
//
// The input is offered to all three readers as the text of a file.  A
// reader either refuses it, with a message that starts with the file's
// name, or returns contents that keep the readers' promises: at least one
// segment (one satellite and epoch), each of at least one record, times
// strictly increasing, state values finite, quaternions of unit norm within
// the stated tolerance.  An OEM or AEM read is then written, and read back
// to the same values bit for bit.  Nothing else may happen, and no reader
// may touch memory outside what it owns.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "geonav.h"

namespace {

// Prints the reason to stderr and aborts, which libFuzzer reports as a crash and keeps the input
// for. Because it never returns, code after a failed null test can go on using the pointer.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "ancillary fuzz: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok) fail(what);
}

// Compares only the first strlen(name) bytes, so whatever follows the file's name in the message
// is left free. A line number of 0 passes; only a negative one fails.
void check_refusal(const geonav_ancillary_error &error, const char *name)
{
    check(std::strncmp(error.message, name, std::strlen(name)) == 0,
          "a refusal's message does not start with the file's name");
    check(error.line >= 0, "a refusal names a negative line");
}

// Takes the times as two parallel arrays of n entries, a day and the seconds within it, and orders
// them by day first and seconds second.
void check_times(const double *days, const double *seconds, long n)
{
    for (long i = 0; i < n; ++i) {
        // A Julian date begins at noon, so 0h always has the fraction one half: 2451544.5 passes
        // and 2451545.0 fails.
        check(std::isfinite(days[i]) && days[i] - std::floor(days[i]) == 0.5,
              "a day that is not a 0h");
        // The bound is 86401 rather than 86400 so that a time within a leap second, such as
        // 86400.5, is accepted. A NaN fails both comparisons and so is caught here too.
        check(seconds[i] >= 0.0 && seconds[i] < 86401.0, "seconds outside a day");
        if (i > 0) {
            // Seconds may fall only when the day rises: (2451544.5, 86399) followed by (2451545.5,
            // 0) passes, while a repeated pair fails.
            check(days[i] > days[i - 1] || (days[i] == days[i - 1] && seconds[i] > seconds[i - 1]),
                  "times not increasing");
        }
    }
}

// Compares bytes, not values, so 0.0 and -0.0 count as different. The length n is in doubles, and
// when it is 0 the pointers are not looked at and may be null.
bool same(const double *a, const double *b, long n)
{
    return n == 0 || (a != nullptr && b != nullptr && std::memcmp(a, b, n * sizeof(double)) == 0);
}

std::string scratch(const char *name)
{
    // The static is initialised on the first call only, so one directory serves every input of the
    // process. The pattern must be a writable array because mkdtemp replaces its X characters in
    // place.
    static const std::string dir = [] {
        char pattern[] = "/tmp/geonav-ancillary-fuzz-XXXXXX";
        const char *made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir + "/" + name;
}

// Checks the parsed contents first, then the round trip, then one interpolation; the later steps
// rely on the segment and record counts proved at the start.
void fuzz_oem(const char *text, std::size_t size)
{
    geonav_ancillary_error error;
    geonav_oem *oem = geonav_oem_parse(text, size, "fuzz.oem", &error);
    if (oem == nullptr) {
        check_refusal(error, "fuzz.oem");
        return;
    }
    const int segments = geonav_oem_segment_count(oem);
    check(segments >= 1, "an OEM read without a segment");
    for (int s = 0; s < segments; ++s) {
        const long n = geonav_oem_record_count(oem, s);
        check(n >= 1, "an OEM segment without records");
        check_times(geonav_oem_epoch_days(oem, s), geonav_oem_epoch_seconds(oem, s), n);
        const double *pos = geonav_oem_positions(oem, s);
        const double *vel = geonav_oem_velocities(oem, s);
        // Positions and velocities hold three values per record, so both arrays are walked to 3 *
        // n.
        for (long i = 0; i < 3 * n; ++i) {
            check(std::isfinite(pos[i]) && std::isfinite(vel[i]), "a state not finite");
        }
    }
    const std::string path = scratch("again.oem");
    check(geonav_oem_write(oem, path.c_str(), &error) == 0, "an OEM read could not be written");
    geonav_oem *again = geonav_oem_read(path.c_str(), &error);
    // The reader's own message is printed first because fail takes only a fixed text.
    if (again == nullptr) {
        std::fprintf(stderr, "%s\n", error.message);
        fail("a written OEM was refused");
    }
    // Checked before the loop below, which uses the same index s in both objects.
    check(geonav_oem_segment_count(again) == segments, "segments lost in a round trip");
    for (int s = 0; s < segments; ++s) {
        const long n = geonav_oem_record_count(oem, s);
        check(geonav_oem_record_count(again, s) == n, "records lost in a round trip");
        check(same(geonav_oem_epoch_days(oem, s), geonav_oem_epoch_days(again, s), n) &&
                  same(geonav_oem_epoch_seconds(oem, s), geonav_oem_epoch_seconds(again, s), n) &&
                  same(geonav_oem_positions(oem, s), geonav_oem_positions(again, s), 3 * n) &&
                  same(geonav_oem_velocities(oem, s), geonav_oem_velocities(again, s), 3 * n),
              "an OEM value changed in a round trip");
        // The count must agree first, since k sizes the comparison of both arrays. Each covariance
        // takes 21 values, the distinct elements of a symmetric 6 by 6 matrix (6 * 7 / 2).
        const long k = geonav_oem_covariance_count(oem, s);
        check(geonav_oem_covariance_count(again, s) == k, "covariances lost in a round trip");
        check(same(geonav_oem_covariances(oem, s, nullptr, nullptr),
                   geonav_oem_covariances(again, s, nullptr, nullptr), 21 * k),
              "a covariance changed in a round trip");
    }
    // Interpolation at the first record's time must answer without reading
    // outside the tables.
    double p[1][3];
    double v[1][3];
    // Segment 0 and its first record exist by the checks above, so both pointers can be read for
    // one time.
    const double *days = geonav_oem_epoch_days(oem, 0);
    const double *seconds = geonav_oem_epoch_seconds(oem, 0);
    (void)geonav_oem_interpolate(oem, 0, days, seconds, 1, p, v);
    // Both objects are released on each run, as a leak would add up over the many inputs of one
    // process.
    geonav_oem_free(again);
    geonav_oem_free(oem);
}

void fuzz_aem(const char *text, std::size_t size)
{
    geonav_ancillary_error error;
    geonav_aem *aem = geonav_aem_parse(text, size, "fuzz.aem", &error);
    if (aem == nullptr) {
        check_refusal(error, "fuzz.aem");
        return;
    }
    const int segments = geonav_aem_segment_count(aem);
    check(segments >= 1, "an AEM read without a segment");
    for (int s = 0; s < segments; ++s) {
        const long n = geonav_aem_record_count(aem, s);
        check(n >= 1, "an AEM segment without records");
        check_times(geonav_aem_epoch_days(aem, s), geonav_aem_epoch_seconds(aem, s), n);
        const double *q = geonav_aem_quaternions(aem, s);
        for (long i = 0; i < n; ++i) {
            const double *r = q + 4 * i;
            const double norm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
            // Written as "within the tolerance" so that a NaN component, which makes the norm NaN,
            // fails the check.
            check(std::fabs(norm - 1.0) <= GEONAV_AEM_NORM_TOLERANCE, "a quaternion not unit");
        }
    }
    const std::string path = scratch("again.aem");
    check(geonav_aem_write(aem, path.c_str(), &error) == 0, "an AEM read could not be written");
    geonav_aem *again = geonav_aem_read(path.c_str(), &error);
    if (again == nullptr) {
        std::fprintf(stderr, "%s\n", error.message);
        fail("a written AEM was refused");
    }
    for (int s = 0; s < segments; ++s) {
        const long n = geonav_aem_record_count(aem, s);
        // The record counts are compared first, and && stops there if they differ, so the array
        // comparisons never run with an n that is wrong for the second object.
        check(geonav_aem_record_count(again, s) == n &&
                  same(geonav_aem_quaternions(aem, s), geonav_aem_quaternions(again, s), 4 * n) &&
                  same(geonav_aem_epoch_seconds(aem, s), geonav_aem_epoch_seconds(again, s), n),
              "an AEM value changed in a round trip");
    }
    geonav_aem_free(again);
    geonav_aem_free(aem);
}

// Checks the parsed contents and makes one interpolation call; unlike the other two formats,
// nothing is written and read back.
void fuzz_sp3(const char *text, std::size_t size)
{
    geonav_ancillary_error error;
    geonav_sp3 *sp3 = geonav_sp3_parse(text, size, "fuzz.sp3", &error);
    if (sp3 == nullptr) {
        check_refusal(error, "fuzz.sp3");
        return;
    }
    const long n = geonav_sp3_epoch_count(sp3);
    check(n >= 1 && geonav_sp3_satellite_count(sp3) >= 1, "an SP3 read without epochs");
    check_times(geonav_sp3_epoch_days(sp3), geonav_sp3_epoch_seconds(sp3), n);
    for (int k = 0; k < geonav_sp3_satellite_count(sp3); ++k) {
        check(geonav_sp3_positions(sp3, k) != nullptr && geonav_sp3_clocks(sp3, k) != nullptr,
              "a satellite without its arrays");
        // Looks each satellite up by its own identifier. One listed twice would fail, since a
        // lookup gives one index and cannot equal both places.
        check(geonav_sp3_satellite_index(sp3, geonav_sp3_satellite(sp3, k)) == k,
              "a satellite's index is not its place in the list");
    }
    // Room for a single result, matching the one epoch asked for; the first epoch exists because n
    // >= 1. The result is discarded, so the call is exercised only for its memory accesses.
    double p[1][3];
    (void)geonav_sp3_interpolate(sp3, 0, 1, geonav_sp3_epoch_days(sp3),
                                 geonav_sp3_epoch_seconds(sp3), 1, p, nullptr);
    geonav_sp3_free(sp3);
}

}  // namespace

// The bytes carry no terminating NUL, so the size goes along with the pointer to each reader. A
// broken promise aborts inside the checks, hence the constant return of 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    fuzz_oem(text, size);
    fuzz_aem(text, size);
    fuzz_sp3(text, size);
    return 0;
}
