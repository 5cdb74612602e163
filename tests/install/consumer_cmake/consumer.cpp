// A C++ caller of the library, built by a downstream project: calls through
// the C interface, the standard-string interface and a template instance.
#include "geonav.h"

#include <gsl/gsl_matrix.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each failed check prints its label and adds to this count instead of stopping, so one run
// reports every failure and main derives the exit status from the total.
int failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main()
{
    // Must precede the filenv call, which resolves the reference from the environment; the final 1
    // replaces any inherited value.
    setenv("GEONAV_CONSUMER_ROOT", "/opt/data", 1);
    check(filenv("$GEONAV_CONSUMER_ROOT/x") == "/opt/data/x", "filenv of a reference");

    check(jd(2000, 1, 1) == 2451545, "jd(2000, 1, 1)");

    gsl_matrix *dcm = gsl_matrix_alloc(3, 3);
    const float quarter_turn_about_z[3] = {0.0f, 0.0f, 90.0f};
    computeEulerSequence(quarter_turn_about_z, dcm);
    // For a 90 degree turn this element is sin 90 = 1, while the transposed matrix would hold -1
    // here.
    check(std::fabs(gsl_matrix_get(dcm, 1, 0) - 1.0) < 1e-6, "computeEulerSequence");
    gsl_matrix_free(dcm);

    double sun[3];
    double distance = 0.0;
    getUnitInertialSunVector<double>(2000, 1, 43200.0, sun, distance);
    const double length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    // Early January is near perihelion, about 0.983 AU, hence the narrow bounds.
    check(std::fabs(length - 1.0) < 1e-9 && distance > 0.98 && distance < 0.99,
          "getUnitInertialSunVector<double>");

    if (failures == 0) {
        std::printf("C++ consumer: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
