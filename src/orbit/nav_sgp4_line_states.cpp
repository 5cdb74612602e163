// Earth-fixed states of many times from one SGP4 record: each time
// propagated to TEME and turned with nav_teme_to_ecef, in double, and for
// the float variant each component rounded to float once at the end.
#include "geonav.h"

namespace {

// One loop for both variants: Store writes state i from the double state.
template <typename Store>
int line_states(const geonav_sgp4 *sat, const double utc_a[], const double utc_b[], int n,
                double dut1, double xp, double yp, int *failed, Store store)
{
    for (int i = 0; i < n; ++i) {
        double r_teme[3], v_teme[3];
        const int status = nav_sgp4_propagate_jd(sat, utc_a[i], utc_b[i], r_teme, v_teme);
        if (status != NAV_SGP4_OK) {
            if (failed != nullptr) {
                *failed = i;
            }
            return status;
        }
        double r[3], v[3];
        nav_teme_to_ecef(utc_a[i], utc_b[i], dut1, xp, yp, r_teme, v_teme, r, v);
        store(i, r, v);
    }
    if (failed != nullptr) {
        *failed = -1;
    }
    return NAV_SGP4_OK;
}

}  // namespace

int nav_sgp4_line_states(const geonav_sgp4 *sat, const double utc_a[], const double utc_b[], int n,
                         double dut1, double xp, double yp, double pos[][3], double vel[][3],
                         int *failed)
{
    return line_states(sat, utc_a, utc_b, n, dut1, xp, yp, failed,
                       [&](int i, const double r[3], const double v[3]) {
                           for (int k = 0; k < 3; ++k) {
                               pos[i][k] = r[k];
                               vel[i][k] = v[k];
                           }
                       });
}

int nav_sgp4_line_states_f(const geonav_sgp4 *sat, const double utc_a[], const double utc_b[],
                           int n, double dut1, double xp, double yp, float pos[][3], float vel[][3],
                           int *failed)
{
    return line_states(sat, utc_a, utc_b, n, dut1, xp, yp, failed,
                       [&](int i, const double r[3], const double v[3]) {
                           for (int k = 0; k < 3; ++k) {
                               pos[i][k] = static_cast<float>(r[k]);
                               vel[i][k] = static_cast<float>(v[k]);
                           }
                       });
}
