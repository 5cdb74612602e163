// Reading speed of the OEM reader: a file of many state records, made here,
// read whole by geonav_oem_read on one core; the records a second and the
// memory the read kept beside the arrays it returns.
//
// Usage: geonav_ancillary_read [RECORDS]     (default 2,000,000)
// Two files are read: one as the library's writer makes it (every number
// in its shortest round-trip form, up to 17 digits) and one in the fixed
// form producers commonly write (positions to 1 mm in 6 decimals,
// velocities in 9).  Each is read five times; the best time counts.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geonav.h"

namespace {

constexpr double kMu = 398600.4418;  // km^3/s^2
constexpr double kDay = 2461407.5;   // 2 January 2027, 0h

void circular_state(double t, double pos[3], double vel[3])
{
    const double a = 7078.137;
    const double n = std::sqrt(kMu / (a * a * a));
    const double u = n * t;
    const double inc = 1.7104;
    pos[0] = a * std::cos(u);
    pos[1] = a * std::sin(u) * std::cos(inc);
    pos[2] = a * std::sin(u) * std::sin(inc);
    vel[0] = -a * n * std::sin(u);
    vel[1] = a * n * std::cos(u) * std::cos(inc);
    vel[2] = a * n * std::cos(u) * std::sin(inc);
}

std::string iso_time(double t)
{
    const long whole = static_cast<long>(t);
    const long day = whole / 86400;
    const long s = whole % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "2027-%03ldT%02ld:%02ld:%02ld.%03ld", 2 + day, s / 3600,
                  (s / 60) % 60, s % 60, static_cast<long>(std::lround((t - whole) * 1000)) % 1000);
    return text;
}

void write_fixed(const std::string &path, long records)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    const double step = 1.0;
    std::fprintf(f,
                 "CCSDS_OEM_VERS = 2.0\nCREATION_DATE = 2027-01-02T00:00:00\nORIGINATOR = BENCH\n"
                 "META_START\nOBJECT_NAME = SAT\nOBJECT_ID = 2027-001A\nCENTER_NAME = EARTH\n"
                 "REF_FRAME = EME2000\nTIME_SYSTEM = UTC\nSTART_TIME = %s\nSTOP_TIME = %s\n"
                 "META_STOP\n",
                 iso_time(0).c_str(), iso_time(step * (records - 1)).c_str());
    for (long i = 0; i < records; ++i) {
        double p[3], v[3];
        circular_state(step * i, p, v);
        std::fprintf(f, "%s %.6f %.6f %.6f %.9f %.9f %.9f\n", iso_time(step * i).c_str(), p[0],
                     p[1], p[2], v[0], v[1], v[2]);
    }
    std::fclose(f);
}

void write_shortest(const std::string &path, long records)
{
    std::vector<double> days(records), seconds(records), pos(3 * records), vel(3 * records);
    for (long i = 0; i < records; ++i) {
        const double t = 0.5 * i + 0.125;
        days[i] = kDay + std::floor(t / 86400.0);
        seconds[i] = t - 86400.0 * std::floor(t / 86400.0);
        circular_state(t, &pos[3 * i], &vel[3 * i]);
    }
    const char *hk[] = {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR"};
    const char *hv[] = {"2.0", "2027-01-02T00:00:00", "BENCH"};
    geonav_ancillary_error error;
    geonav_oem *oem = geonav_oem_new(hk, hv, 3, &error);
    const std::string start = iso_time(0.0);
    // The last record's own time, as the writer would print it: its
    // seconds are a multiple of 1/8, exact in decimal.
    const double last = 0.5 * (records - 1) + 0.125;
    char stop[64];
    const long whole = static_cast<long>(last);
    std::snprintf(stop, sizeof stop, "2027-%03ldT%02ld:%02ld:%02ld.%03ld", 2 + whole / 86400,
                  (whole % 86400) / 3600, (whole / 60) % 60, whole % 60,
                  static_cast<long>(std::lround((last - whole) * 1000)));
    const char *k[] = {"OBJECT_NAME", "OBJECT_ID",  "CENTER_NAME", "REF_FRAME",
                       "TIME_SYSTEM", "START_TIME", "STOP_TIME"};
    const char *v[] = {"SAT", "2027-001A", "EARTH", "EME2000", "UTC", start.c_str(), stop};
    if (geonav_oem_add_segment(oem, k, v, 7, records, days.data(), seconds.data(),
                               reinterpret_cast<const double(*)[3]>(pos.data()),
                               reinterpret_cast<const double(*)[3]>(vel.data()), nullptr,
                               &error) != 0 ||
        geonav_oem_write(oem, path.c_str(), &error) != 0) {
        std::fprintf(stderr, "geonav_ancillary_read: %s\n", error.message);
        std::exit(1);
    }
    geonav_oem_free(oem);
}

// The peak resident size, MB, of a child process that reads path (or,
// without read, only starts and ends).
double child_peak_mb(const std::string &path, bool read)
{
    const pid_t child = fork();
    if (child == 0) {
        if (read) {
            geonav_ancillary_error error;
            geonav_oem *oem = geonav_oem_read(path.c_str(), &error);
            geonav_oem_free(oem);
        }
        _exit(0);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss / 1e3;
}

void measure(const char *what, const std::string &path, long records)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        geonav_ancillary_error error;
        const auto start = std::chrono::steady_clock::now();
        geonav_oem *oem = geonav_oem_read(path.c_str(), &error);
        const auto stop = std::chrono::steady_clock::now();
        if (oem == nullptr) {
            std::fprintf(stderr, "geonav_ancillary_read: %s\n", error.message);
            std::exit(1);
        }
        if (geonav_oem_record_count(oem, 0) != records) {
            std::fprintf(stderr, "geonav_ancillary_read: wrong record count\n");
            std::exit(1);
        }
        geonav_oem_free(oem);
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    std::FILE *f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const double megabytes = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);
    std::printf("%-34s %9ld records  %7.1f MB  %6.3f s  %5.2f million records/s  %6.0f MB/s\n",
                what, records, megabytes, best, records / best / 1e6, megabytes / best);
}

}  // namespace

int main(int argc, char **argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 2000000;
    if (records < 2) {
        std::fprintf(stderr, "usage: geonav_ancillary_read [RECORDS >= 2]\n");
        return 2;
    }
    char dir[] = "/tmp/geonav-ancillary-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string fixed = std::string(dir) + "/fixed.oem";
    const std::string shortest = std::string(dir) + "/shortest.oem";
    write_fixed(fixed, records);
    write_shortest(shortest, records);
    std::printf("OEM reading, one core (best of 5):\n");
    measure("fixed decimals (%.6f km, %.9f km/s)", fixed, records);
    measure("shortest round trip (the writer)", shortest, records);

    // Memory: the peak resident size of a child that reads the file once,
    // less that of a child that does not, beside the arrays returned (8
    // doubles a record).
    const double read_mb = child_peak_mb(fixed, true) - child_peak_mb(fixed, false);
    const double arrays_mb = 8.0 * sizeof(double) * records / 1e6;
    std::printf("memory: arrays returned %.1f MB; a read's peak resident size %.1f MB (%.2fx)\n",
                arrays_mb, read_mb, read_mb / arrays_mb);
    std::remove(fixed.c_str());
    std::remove(shortest.c_str());
    rmdir(dir);
    return 0;
}
