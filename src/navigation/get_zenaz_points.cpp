// Viewing zenith and azimuth at many ground points from one spacecraft
// position.
//
// Each point goes through the steps of get_zenaz, and its frame product
// through the very GSL routine get_zenaz calls (dgemm with GSL's own CBLAS),
// on matrix views of arrays on the stack in place of allocated matrices:
// the same sums in the same order, zero operands skipped alike, and no
// allocation at all.
#include <gsl/gsl_blas.h>
#include <gsl/gsl_matrix.h>

#include "geonav.h"
#include "navigation/viewing_angles.h"

// Viewing zenith and azimuth at n ground points (the contract is in
// geonav.h).  The result column is zeroed before each product, as
// get_zenaz's freshly set matrix is.
void get_zenaz_points(const float pos[3], const float lon[], const float lat[], int n,
                      float zenith[], float azimuth[])
{
    double frame_elements[9];
    double diff_elements[3];
    double local_elements[3];
    gsl_matrix_view frame = gsl_matrix_view_array(frame_elements, 3, 3);
    gsl_matrix_view column_d = gsl_matrix_view_array(diff_elements, 3, 1);
    gsl_matrix_view column_l = gsl_matrix_view_array(local_elements, 3, 1);

    for (int k = 0; k < n; ++k) {
        float east[3], north[3], up[3];
        geonav::viewing_frame(pos, lon[k], lat[k], east, north, up, diff_elements);
        for (int j = 0; j < 3; ++j) {
            frame_elements[j] = static_cast<double>(east[j]);
            frame_elements[3 + j] = static_cast<double>(north[j]);
            frame_elements[6 + j] = static_cast<double>(up[j]);
            local_elements[j] = 0.0;
        }
        // The status is not examined: the dimensions are fixed and agree.
        gsl_blas_dgemm(CblasNoTrans, CblasNoTrans, 1.0, &frame.matrix, &column_d.matrix, 0.0,
                       &column_l.matrix);
        geonav::viewing_angles(local_elements, &zenith[k], &azimuth[k]);
    }
}
