// The libraries a user would otherwise pick for the same results, each behind
// a plain function so that the benchmarks and the instruction counts call
// them alike.  Each is compiled in only when its package was found.
#ifndef GEONAV_BENCH_PEERS_H
#define GEONAV_BENCH_PEERS_H

namespace geonav_bench {

// Solar zenith and azimuth, degrees, at a ground point (degrees east and
// north) for an instant given as modified Julian dates (UT1 and TT).
struct PeerSolarInput {
    double mjd_ut1;
    double mjd_tt;
    double lon_deg;
    double lat_deg;
};

// TT - UT1 in 2025, seconds (32.184 + 37 leap seconds, UT1 taken as UTC).
constexpr double kTtMinusUt1Seconds = 69.184;

#ifdef GEONAV_HAVE_NOVA
// Apparent solar equatorial coordinates, then the local horizon.
void libnova_solar(const PeerSolarInput &in, double *zenith, double *azimuth);
#endif

#ifdef GEONAV_HAVE_ERFA
// ERFA's geocentric Sun direction with aberration, in the GCRS, for an
// instant in TT (modified Julian date): eraEpv00 for the Earth's
// heliocentric and barycentric state, then eraAb.
void erfa_aberrated_sun(double mjd_tt, double proper[3]);

// The Earth's heliocentric and barycentric state (eraEpv00), aberration,
// precession-nutation (IAU 1976/1980 with eraPnm80, or IAU 2006/2000A with
// eraPnm06a), Greenwich apparent sidereal time (eraGst94), the local horizon.
void erfa_solar(const PeerSolarInput &in, bool iau2006, double *zenith, double *azimuth);
#endif

#ifdef GEONAV_HAVE_GEOGRAPHICLIB
// Geodetic (degrees, km) to Earth-fixed (km) on geonav's ellipsoid.
void geographiclib_forward(double lat, double lon, double h, double xyz[3]);
#endif

}  // namespace geonav_bench

#endif
