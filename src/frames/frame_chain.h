// Internal: the inertial-to-Earth-fixed chain of one frame, evaluated at
// instants with the precession-nutation model shared between nearby ones.
#ifndef GEONAV_FRAME_CHAIN_H
#define GEONAV_FRAME_CHAIN_H

#include "geonav.h"

namespace geonav {

// The model's part of the chain at one TT instant: the CIP's X, Y and the CIO
// locator s (radians), the matrix B that takes GCRS into the frame, and
// Q = C(X, Y, s) B^T without pole offsets (for the rate).
struct FrameKnot {
    double tt_a, tt_b;
    double x, y, s;
    double b[3][3];
    double q[3][3];
};

// The times of one instant: TT for the model, UT1 for the Earth's rotation.
struct ChainTimes {
    double tt_a, tt_b;
    double ut1_a, ut1_b;
};

// TT and UT1 of a UTC instant (UT1 - UTC from the EOP); a nav_time_status.
int chain_times(int frame, double utc_a, double utc_b, const geonav_eop *eop, ChainTimes *times);

// Rotations of one frame at successive instants.  Keeps the two knots that
// bracket the last instant and evaluates the model again only when an
// instant falls outside them.
class FrameChain {
public:
    explicit FrameChain(int frame) : frame_(frame) {}

    // The rotation at an instant whose times are already checked.
    void rotation(const ChainTimes &times, const geonav_eop *eop, geonav_frame_rotation *rot);

private:
    void start_knots(double tt_a, double tt_b);

    int frame_;
    bool have_knots_ = false;
    FrameKnot first_{};
    FrameKnot second_{};
    double q_rate_[3][3] = {};
};

}  // namespace geonav

#endif
