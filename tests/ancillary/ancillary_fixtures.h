// What the ancillary-file tests share: a scratch directory, a two-body
// orbit to make tables of, and small texts in each format.
#ifndef GEONAV_TESTS_ANCILLARY_FIXTURES_H
#define GEONAV_TESTS_ANCILLARY_FIXTURES_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "geonav.h"

namespace ancillary_test {

// A directory of its own under the system's temporary directory, removed
// with what it holds at the end of the test.
class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/geonav-ancillary-XXXXXX";
        const char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made != nullptr ? made : "/tmp";
    }
    ~ScratchDir()
    {
        const std::string command = "rm -rf '" + path_ + "'";
        (void)std::system(command.c_str());
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string write(const std::string &name, const std::string &text) const
    {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    std::string path_;
};

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A Keplerian orbit about the Earth: position (km) and velocity (km/s) at t
// seconds after perigee passage, in the orbit's inertial frame turned by the
// inclination and node.
struct Kepler {
    double a;     // semi-major axis, km
    double e;     // eccentricity
    double inc;   // inclination, rad
    double node;  // right ascension of the ascending node, rad
    double argp;  // argument of perigee, rad

    static constexpr double kMu = 398600.4418;  // km^3/s^2, the Earth's GM

    void state(double t, double pos[3], double vel[3]) const
    {
        const double n = std::sqrt(kMu / (a * a * a));
        const double mean = n * t;
        double ecc = mean;
        for (int i = 0; i < 30; ++i) {
            ecc -= (ecc - e * std::sin(ecc) - mean) / (1.0 - e * std::cos(ecc));
        }
        const double c = std::cos(ecc);
        const double s = std::sin(ecc);
        const double b = a * std::sqrt(1.0 - e * e);
        const double px = a * (c - e);
        const double py = b * s;
        const double edot = n / (1.0 - e * c);
        const double vx = -a * s * edot;
        const double vy = b * c * edot;
        const double co = std::cos(node), so = std::sin(node);
        const double cw = std::cos(argp), sw = std::sin(argp);
        const double ci = std::cos(inc), si = std::sin(inc);
        const double p[3] = {co * cw - so * sw * ci, so * cw + co * sw * ci, sw * si};
        const double q[3] = {-co * sw - so * cw * ci, -so * sw + co * cw * ci, cw * si};
        for (int k = 0; k < 3; ++k) {
            pos[k] = px * p[k] + py * q[k];
            vel[k] = vx * p[k] + vy * q[k];
        }
    }
};

// A low orbit (about 700 km up) and a GNSS-like one (about 20,200 km up).
constexpr Kepler kLowOrbit{7078.137, 0.0012, 1.7104, 0.6, 1.1};
constexpr Kepler kGnssOrbit{26559.7, 0.008, 0.96, 2.1, 0.4};

// The Julian date of 0h of 2 January 2027.
constexpr double kDay = 2461407.5;

// The text with the first occurrence of what replaced by with.
inline std::string edited(const std::string &text, const std::string &what, const std::string &with)
{
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    std::string out = text;
    if (at != std::string::npos) {
        out.replace(at, what.size(), with);
    }
    return out;
}

}  // namespace ancillary_test

#endif
