// The fast-mode kernels for SSE2, the x86-64 baseline: 2 doubles a vector.  Compiled with
// the compiler's default flags and nothing wider; chosen at run time by dispatch.cpp when the CPU
// supports it.  Sleef_cinz_*_u35sse2 are SLEEF's deterministic
// functions without fused multiply-adds (3.5 ULP), whose results are the
// same bits for every vector extension.
#include <immintrin.h>

#include <sleef.h>

namespace {

struct Ops {
    static constexpr int W = 2;
    using V = __m128d;
    struct SinCos {
        V sin, cos;
    };
    static V splat(double x) { return _mm_set1_pd(x); }
    static V sqrt(V x) { return _mm_sqrt_pd(x); }
    static V trunc_int(V x) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)); }
    static V sin(V x) { return Sleef_cinz_sind2_u35sse2(x); }
    static V cos(V x) { return Sleef_cinz_cosd2_u35sse2(x); }
    static V asin(V x) { return Sleef_cinz_asind2_u35sse2(x); }
    static V atan2(V y, V x) { return Sleef_cinz_atan2d2_u35sse2(y, x); }
    static SinCos sincos(V x)
    {
        const auto r = Sleef_cinz_sincosd2_u35sse2(x);
        return {r.x, r.y};
    }
};

}  // namespace

#define GEONAV_FAST_KERNEL_TABLE kSse2Kernels
#include "kernels.h"
