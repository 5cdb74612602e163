/* A C caller of the exported data: after cdata_ it must read, in the
 * program's own view of gconst_, the values the library wrote.  If the
 * library wrote a private copy (protected visibility, -Bsymbolic), this
 * program would read zeros. */
#include <stdio.h>
#include "geonav.h"

static int check(const char *name, double got, double want)
{
    if (got != want) {
        printf("gconst_.%s = %.17g, expected %.17g\n", name, got, want);
        return 1;
    }
    return 0;
}

int main(void)
{
    int failures = 0;
    failures += check("pi (before cdata_)", gconst_.pi, 0.0);
    cdata_();
    failures += check("pi", gconst_.pi, 3.141592653589793);
    failures += check("deg_per_rad", gconst_.deg_per_rad, 57.29577951308232);
    failures += check("eq_radius", gconst_.eq_radius, 6378.137);
    failures += check("mean_radius", gconst_.mean_radius, 6371.0);
    failures += check("flattening", gconst_.flattening, 0.0033528131778969143);
    failures += check("axis_ratio_sq", gconst_.axis_ratio_sq, 0.993305615000412);
    failures += check("rotation_rate", gconst_.rotation_rate, 7.29211585494e-05);
    if (failures == 0) {
        printf("gconst_ seen by the caller holds the values cdata_ wrote\n");
    }
    return failures == 0 ? 0 : 1;
}
