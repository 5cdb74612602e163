// The fast-mode kernels for AVX-512F: 8 doubles a vector.  Compiled with
// -mavx512f and nothing wider; chosen at run time by dispatch.cpp when the CPU
// supports it.  Sleef_cinz_*_u35avx512fnofma are SLEEF's deterministic
// functions without fused multiply-adds (3.5 ULP), whose results are the
// same bits for every vector extension.
#include <immintrin.h>

#include <sleef.h>

namespace {

struct Ops {
    static constexpr int W = 8;
    using V = __m512d;
    struct SinCos {
        V sin, cos;
    };
    static V splat(double x) { return _mm512_set1_pd(x); }
    static V sqrt(V x) { return _mm512_sqrt_pd(x); }
    static V trunc_int(V x) { return _mm512_cvtepi32_pd(_mm512_cvttpd_epi32(x)); }
    static V sin(V x) { return Sleef_cinz_sind8_u35avx512fnofma(x); }
    static V cos(V x) { return Sleef_cinz_cosd8_u35avx512fnofma(x); }
    static V asin(V x) { return Sleef_cinz_asind8_u35avx512fnofma(x); }
    static V atan2(V y, V x) { return Sleef_cinz_atan2d8_u35avx512fnofma(y, x); }
    static SinCos sincos(V x)
    {
        const auto r = Sleef_cinz_sincosd8_u35avx512fnofma(x);
        return {r.x, r.y};
    }
};

}  // namespace

#define GEONAV_FAST_KERNEL_TABLE kAvx512Kernels
#include "kernels.h"
