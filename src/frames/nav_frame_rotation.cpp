// Inertial frames to the Earth-fixed frame and back: the rotations at one
// or many instants, their application to states, and the whole-array
// conversions.  The chain itself is in frame_chain.cpp.
#include "frames/frame_chain.h"

#include "geonav.h"

namespace {

using geonav::chain_times;
using geonav::ChainTimes;
using geonav::FrameChain;

const geonav_eop *eop_at(const geonav_eop eop[], int k)
{
    return eop != nullptr ? &eop[k] : nullptr;
}

// The worst status over n instants: negative at the first refused one,
// otherwise the largest warning.
int check_instants(int frame, const double utc_a[], const double utc_b[], const geonav_eop eop[],
                   int n)
{
    int worst = NAV_TIME_OK;
    for (int k = 0; k < n; ++k) {
        ChainTimes times;
        const int status = chain_times(frame, utc_a[k], utc_b[k], eop_at(eop, k), &times);
        if (status < 0) {
            return status;
        }
        if (status > worst) {
            worst = status;
        }
    }
    return worst;
}

template <typename Apply>
int convert_states(int frame, const double utc_a[], const double utc_b[], const geonav_eop eop[],
                   int n, Apply apply)
{
    if (n <= 0) {
        return NAV_TIME_OK;
    }
    const int status = check_instants(frame, utc_a, utc_b, eop, n);
    if (status < 0) {
        return status;
    }
    FrameChain chain(frame);
    for (int k = 0; k < n; ++k) {
        ChainTimes times;
        chain_times(frame, utc_a[k], utc_b[k], eop_at(eop, k), &times);
        geonav_frame_rotation rot;
        chain.rotation(times, eop_at(eop, k), &rot);
        apply(k, rot);
    }
    return status;
}

}  // namespace

// One rotation (the contract is in geonav.h).
int nav_frame_rotation(int frame, double utc_a, double utc_b, const geonav_eop *eop,
                       geonav_frame_rotation *rot)
{
    ChainTimes times;
    const int status = chain_times(frame, utc_a, utc_b, eop, &times);
    if (status < 0) {
        return status;
    }
    FrameChain chain(frame);
    chain.rotation(times, eop, rot);
    return status;
}

// Many rotations sharing the model's knots (the contract is in geonav.h).
int nav_frame_rotations(int frame, const double utc_a[], const double utc_b[],
                        const geonav_eop eop[], int n, geonav_frame_rotation rot[])
{
    return convert_states(frame, utc_a, utc_b, eop, n,
                          [rot](int k, const geonav_frame_rotation &r) { rot[k] = r; });
}

// r_itrs = M r, v_itrs = M v + dM/dt r (the contract is in geonav.h).
void nav_frame_apply(const geonav_frame_rotation *rot, const double r[3], const double v[3],
                     double r_itrs[3], double v_itrs[3])
{
    const double(*m)[3] = rot->m;
    const double(*md)[3] = rot->m_dot;
    for (int i = 0; i < 3; ++i) {
        r_itrs[i] = (m[i][0] * r[0] + m[i][1] * r[1]) + m[i][2] * r[2];
    }
    if (v != nullptr && v_itrs != nullptr) {
        for (int i = 0; i < 3; ++i) {
            const double turned = (m[i][0] * v[0] + m[i][1] * v[1]) + m[i][2] * v[2];
            const double carried = (md[i][0] * r[0] + md[i][1] * r[1]) + md[i][2] * r[2];
            v_itrs[i] = turned + carried;
        }
    }
}

// r = M^T r_itrs, v = M^T (v_itrs - dM/dt r) (the contract is in geonav.h).
void nav_frame_unapply(const geonav_frame_rotation *rot, const double r_itrs[3],
                       const double v_itrs[3], double r[3], double v[3])
{
    const double(*m)[3] = rot->m;
    const double(*md)[3] = rot->m_dot;
    for (int j = 0; j < 3; ++j) {
        r[j] = (m[0][j] * r_itrs[0] + m[1][j] * r_itrs[1]) + m[2][j] * r_itrs[2];
    }
    if (v_itrs != nullptr && v != nullptr) {
        double relative[3];
        for (int i = 0; i < 3; ++i) {
            const double carried = (md[i][0] * r[0] + md[i][1] * r[1]) + md[i][2] * r[2];
            relative[i] = v_itrs[i] - carried;
        }
        for (int j = 0; j < 3; ++j) {
            v[j] = (m[0][j] * relative[0] + m[1][j] * relative[1]) + m[2][j] * relative[2];
        }
    }
}

// Whole-array conversions (the contracts are in geonav.h).
int nav_frame_to_itrs(int frame, const double utc_a[], const double utc_b[], const geonav_eop eop[],
                      int n, const double r[][3], const double v[][3], double r_itrs[][3],
                      double v_itrs[][3])
{
    return convert_states(frame, utc_a, utc_b, eop, n,
                          [&](int k, const geonav_frame_rotation &rot) {
                              nav_frame_apply(&rot, r[k], v != nullptr ? v[k] : nullptr, r_itrs[k],
                                              v_itrs != nullptr ? v_itrs[k] : nullptr);
                          });
}

int nav_frame_from_itrs(int frame, const double utc_a[], const double utc_b[],
                        const geonav_eop eop[], int n, const double r_itrs[][3],
                        const double v_itrs[][3], double r[][3], double v[][3])
{
    return convert_states(
        frame, utc_a, utc_b, eop, n, [&](int k, const geonav_frame_rotation &rot) {
            nav_frame_unapply(&rot, r_itrs[k], v_itrs != nullptr ? v_itrs[k] : nullptr, r[k],
                              v != nullptr ? v[k] : nullptr);
        });
}
