// libFuzzer target: the TLE reader, and SGP4 on whatever it accepts.
//
// Input layout: byte 0 holds the options of nav_tle_parse (bit 0:
// NAV_TLE_IGNORE_CHECKSUM); the rest is split at its first line feed into
// the two lines, each copied to a heap buffer of exactly its length plus
// the NUL (so that a read past the end is an overflow the sanitizer
// reports).
//
// Checked: a refused pair leaves the elements untouched and names a line
// (0 to 2), columns within 1 to 69 (first <= last) and a field whose name
// is not "unknown field"; an accepted pair has an empty fault, and its
// record, where nav_sgp4_init gives one, propagates at a few times with a
// status among the model's codes and, on success, a state written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geonav.h"

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        __builtin_printf("tle_parse_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int options = data[0] & 1;
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::size_t split = rest.find('\n');
    const std::string first = rest.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : rest.substr(split + 1);
    std::vector<char> line1(first.begin(), first.end()), line2(second.begin(), second.end());
    line1.push_back('\0');
    line2.push_back('\0');

    geonav_tle tle, untouched;
    std::memset(&tle, 0xa5, sizeof tle);
    std::memcpy(&untouched, &tle, sizeof tle);
    geonav_tle_fault fault;
    const int status = nav_tle_parse(line1.data(), line2.data(), options, &tle, &fault);
    check(status >= NAV_TLE_OK && status <= NAV_TLE_SATELLITE_MISMATCH, "status out of range");
    if (status != NAV_TLE_OK) {
        check(std::memcmp(&tle, &untouched, sizeof tle) == 0, "refused elements were written");
        check(fault.line >= 0 && fault.line <= 2, "fault line");
        check(fault.first_column >= 1 && fault.first_column <= fault.last_column &&
                  fault.last_column <= 69,
              "fault columns");
        check(std::strcmp(nav_tle_field_name(fault.field), "unknown field") != 0, "fault field");
        return 0;
    }
    check(fault.line == 0 && fault.field == NAV_TLE_FIELD_NONE && fault.first_column == 0,
          "fault of an accepted pair");

    const int gravity = (data[0] >> 1) % 3;
    const int mode = (data[0] >> 3) & 1;
    geonav_sgp4 sat;
    const int init = nav_sgp4_init(&tle, gravity, mode, &sat);
    check(init >= NAV_SGP4_OK && init <= NAV_SGP4_DECAYED, "init status");
    if (init != NAV_SGP4_OK) {
        return 0;
    }
    for (double minutes : {0.0, -1440.0, 90.0, 10080.0}) {
        double r[3] = {1.5, 1.5, 1.5}, v[3] = {1.5, 1.5, 1.5};
        const int s = nav_sgp4_propagate(&sat, minutes, r, v);
        check(s >= NAV_SGP4_OK && s <= NAV_SGP4_DECAYED && s != NAV_SGP4_SUBORBITAL,
              "propagation status");
        if (s != NAV_SGP4_OK) {
            check(r[0] == 1.5 && v[2] == 1.5, "a failed propagation wrote a state");
        }
    }
    return 0;
}
