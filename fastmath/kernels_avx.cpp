// The fast-mode kernels for AVX: 4 doubles a vector.  Compiled with
// -mavx and nothing wider; chosen at run time by dispatch.cpp when the CPU
// supports it.  Sleef_cinz_*_u35avx are SLEEF's deterministic
// functions without fused multiply-adds (3.5 ULP), whose results are the
// same bits for every vector extension.
#include <immintrin.h>

#include <sleef.h>

namespace {

struct Ops {
    static constexpr int W = 4;
    using V = __m256d;
    struct SinCos {
        V sin, cos;
    };
    static V splat(double x) { return _mm256_set1_pd(x); }
    static V sqrt(V x) { return _mm256_sqrt_pd(x); }
    static V trunc_int(V x) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)); }
    static V sin(V x) { return Sleef_cinz_sind4_u35avx(x); }
    static V cos(V x) { return Sleef_cinz_cosd4_u35avx(x); }
    static V asin(V x) { return Sleef_cinz_asind4_u35avx(x); }
    static V atan2(V y, V x) { return Sleef_cinz_atan2d4_u35avx(y, x); }
    static SinCos sincos(V x)
    {
        const auto r = Sleef_cinz_sincosd4_u35avx(x);
        return {r.x, r.y};
    }
};

}  // namespace

#define GEONAV_FAST_KERNEL_TABLE kAvxKernels
#include "kernels.h"
