// The constants block of the Earth model, for Fortran callers.
#include "constants.h"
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
    gconst_.pi = geonav::kPi;
    gconst_.deg_per_rad = geonav::kDegreesPerRadian;
    gconst_.eq_radius = geonav::kEquatorialRadius;
    gconst_.mean_radius = geonav::kMeanRadius;
    gconst_.flattening = geonav::kFlattening;
    gconst_.axis_ratio_sq = geonav::kAxisRatioSq;
    gconst_.rotation_rate = geonav::kEarthRotationRate;
}
