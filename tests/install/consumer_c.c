/* A C99 caller of the installed library: the header must compile cleanly
 * with -std=c99 -pedantic -Wall -Wextra, and the program checks that calls
 * and exported data reach the library. */
#include "geonav.h"

#include <gsl/gsl_matrix.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    const double identity_quaternion[4] = {0.0, 0.0, 0.0, 1.0};
    char path[64];
    gsl_matrix *dcm;

    /* The nutation cache is the library's own storage, with its initial key. */
    check(nutime == -9999, "nutime starts at -9999");

    check(jd(2000, 1, 1) == 2451545, "jd(2000, 1, 1)");

    filenv_("data/file", path);
    check(strcmp(path, "/data/file") == 0, "filenv_ of a relative path");

    cdata_();
    check(gconst_.eq_radius == 6378.137, "gconst_ after cdata_");

    dcm = gsl_matrix_alloc(3, 3);
    convertQuatToCosineMatrix(identity_quaternion, dcm);
    check(gsl_matrix_get(dcm, 1, 1) == 1.0 && gsl_matrix_get(dcm, 0, 1) == 0.0,
          "identity quaternion");
    gsl_matrix_free(dcm);

    if (failures == 0) {
        printf("C consumer: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
