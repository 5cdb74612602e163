// The demo scene: a sun-synchronous circular orbit and a cross-track scanner.
//
// The front ends' own simple model, not a routine of the library: two-body
// motion on a circle, the node drifting at the sun-synchronous rate, and the
// Earth turning at its rotation rate underneath.  It is good to a few
// kilometres over one pass, which is all a picture or a test granule needs.
// The tool's demo and the Python package's granule generator both use it.
#ifndef GEONAV_FRONTEND_DEMO_SCENE_H
#define GEONAV_FRONTEND_DEMO_SCENE_H

namespace geonav_frontend {

constexpr double kDemoAltitudeKm = 705.0;
constexpr double kDemoInclinationDeg = 98.2;
constexpr double kDemoNodeLocalTimeHours = 10.5;  // descending node at 10:30 local solar time
constexpr int kDemoSamples = 1354;                // samples per scan line
constexpr double kDemoHalfScanDeg = 55.0;         // scan from -55 to +55 degrees

struct OrbitState {
    double pos[3];  // km, Earth-fixed
    double vel[3];  // km/s, Earth-fixed (relative to the turning Earth)
};

class CircularOrbit {
public:
    // altitude_km above the equatorial radius; inclination in degrees (above 90: retrograde,
    // as for sun-synchronous orbits); the longitude, degrees east, at which the spacecraft
    // crosses the equator southbound at time 0.
    CircularOrbit(double altitude_km, double inclination_deg, double descending_node_lon_deg);

    // The state `seconds` after the descending-node crossing (negative: before it).
    OrbitState at(double seconds) const;

    double period_seconds() const;

private:
    double radius_km_;
    double mean_motion_;  // rad/s
    double inclination_;  // rad
    double node_0_;       // Earth-fixed longitude of the ascending node at time 0, rad
};

// The demo's orbit (kDemoAltitudeKm, kDemoInclinationDeg) with its
// descending node at node_lon_deg (degrees east).
CircularOrbit demo_orbit(double node_lon_deg);

// View vector, in the sensor frame, of sample `index` of a scanner of
// `samples` samples (at least 2): a turn of the scan angle
// -55 + 110 index / (samples - 1) degrees about the sensor's x axis (the
// flight direction) from the nadir, (0, sin, cos), in double rounded once.
void demo_view_vector(int index, int samples, float view[3]);

// The point where the library's Sun (sun_at) stands overhead at UT `seconds`
// of day `day` of `year`, degrees east and north.
struct Subsolar {
    double lon;
    double lat;
};
Subsolar subsolar_point(int year, int day, double seconds);

// Longitude (degrees east, -180..180) of the demo orbit's descending node
// crossed at that instant: 10:30 local apparent solar time, 1.5 hours (22.5
// degrees) west of the subsolar meridian.
double demo_node_longitude(int year, int day, double seconds);

}  // namespace geonav_frontend

#endif
