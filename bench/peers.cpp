// Peer routes for the solar angles and the geodetic-to-Earth-fixed position.
#include "peers.h"

#include <cmath>

#include "geonav_constants.h"

#ifdef GEONAV_HAVE_NOVA
#include <libnova/solar.h>
#include <libnova/transform.h>
#endif
#ifdef GEONAV_HAVE_ERFA
#include <erfa.h>
#include <erfam.h>
#endif
#ifdef GEONAV_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geocentric.hpp>
#endif

namespace geonav_bench {
namespace {

// Read only by libnova_solar, so a build without that library would otherwise warn that it is
// unused.
[[maybe_unused]] constexpr double kMjdZero = 2400000.5;  // Julian date of MJD 0
using geonav::kDegreesPerRadian;
using geonav::kQuarterTurnDegrees;
using geonav::kRadiansPerDegree;

}  // namespace

#ifdef GEONAV_HAVE_NOVA
void libnova_solar(const PeerSolarInput &in, double *zenith, double *azimuth)
{
    // One Julian date drives both the Sun's position and the sidereal rotation: MJD 60847.4375
    // becomes 2460847.9375. The TT field is not read here.
    const double jd = kMjdZero + in.mjd_ut1;
    ln_equ_posn equ;
    ln_get_solar_equ_coords(jd, &equ);
    ln_lnlat_posn observer;
    observer.lng = in.lon_deg;
    observer.lat = in.lat_deg;
    ln_hrz_posn hrz;
    ln_get_hrz_from_equ(&equ, &observer, jd, &hrz);
    *zenith = kQuarterTurnDegrees - hrz.alt;
    *azimuth = hrz.az;
}
#endif

#ifdef GEONAV_HAVE_ERFA
void erfa_aberrated_sun(double mjd_tt, double proper[3])
{
    double pvh[2][3], pvb[2][3];
    eraEpv00(ERFA_DJM0, mjd_tt, pvh, pvb);
    // The heliocentric vector runs from Sun to Earth, so its sign is flipped to point at the Sun.
    double toward_sun[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    double distance, natural[3];
    eraPn(toward_sun, &distance, natural);
    // Astronomical units per day over the speed of light in the same units gives the velocity as a
    // fraction of c, which eraAb expects.
    double v[3] = {pvb[1][0] / ERFA_DC, pvb[1][1] / ERFA_DC, pvb[1][2] / ERFA_DC};
    const double bm1 = std::sqrt(1.0 - eraPdp(v, v));
    eraAb(natural, v, distance, bm1, proper);
}

void erfa_solar(const PeerSolarInput &in, bool iau2006, double *zenith, double *azimuth)
{
    double proper[3];
    erfa_aberrated_sun(in.mjd_tt, proper);

    double rnpb[3][3];
    if (iau2006) {
        eraPnm06a(ERFA_DJM0, in.mjd_tt, rnpb);
    } else {
        eraPnm80(ERFA_DJM0, in.mjd_tt, rnpb);
    }
    double of_date[3];
    eraRxp(rnpb, proper, of_date);
    // Sidereal time follows the Earth's rotation and takes UT1, while the ephemeris and the matrix
    // above take TT.
    const double gst = eraGst94(ERFA_DJM0, in.mjd_ut1);
    double ra, dec;
    eraC2s(of_date, &ra, &dec);
    double az, el;
    // Local hour angle, positive west: gst 1.0, longitude 90 degrees (1.571) and ra 2.0 give 0.571
    // rad. It needs no wrapping, since only its sine and cosine matter.
    eraHd2ae(gst + in.lon_deg * kRadiansPerDegree - ra, dec, in.lat_deg * kRadiansPerDegree, &az,
             &el);
    *zenith = kQuarterTurnDegrees - el * kDegreesPerRadian;
    *azimuth = az * kDegreesPerRadian;
}
#endif

#ifdef GEONAV_HAVE_GEOGRAPHICLIB
namespace {
// geonav's ellipsoid, in km.
const GeographicLib::Geocentric kEarth(geonav::kEquatorialRadius, geonav::kFlattening);
}  // namespace

void geographiclib_forward(double lat, double lon, double h, double xyz[3])
{
    // Latitude comes before longitude, and h must be in km like the radius kEarth was built with.
    kEarth.Forward(lat, lon, h, xyz[0], xyz[1], xyz[2]);
}
#endif

}  // namespace geonav_bench
