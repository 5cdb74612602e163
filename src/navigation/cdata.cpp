// The constants block of the Earth model, for Fortran callers.
#include "geonav.h"

// Zero-initialised storage, shared with callers: a Fortran COMMON /gconst/
// and a C program reading gconst_ both see what cdata_ writes here.
geonav_gconst gconst_;

// Fills the constants block gconst_ (the contract is in geonav.h).
//
// The fields are stored in their order in the block.  Nothing in the library
// reads them: each routine writes out its own constants.
void cdata_(void)
{
    gconst_.pi = 3.141592653589793;
    gconst_.deg_per_rad = 57.29577951308232;        // 180 / pi
    gconst_.eq_radius = 6378.137;                   // km
    gconst_.mean_radius = 6371.0;                   // km
    gconst_.flattening = 0.0033528131778969143;     // 1 / 298.257
    gconst_.axis_ratio_sq = 0.993305615000412;      // (1 - f)^2
    gconst_.rotation_rate = 7.29211585494e-05;      // rad/s
}
