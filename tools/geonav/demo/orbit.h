// The demo scene's orbit: a circular Kepler orbit seen from the rotating Earth.
//
// This is the tool's own simple model, not a routine of the library: two-body motion on a
// circle, the node drifting at the sun-synchronous rate, and the Earth turning at its sidereal
// rate underneath.  It is good to a few kilometres over one pass, which is all a picture needs.
#ifndef GEONAV_TOOLS_ORBIT_H
#define GEONAV_TOOLS_ORBIT_H

namespace geonav_cli {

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

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_ORBIT_H
