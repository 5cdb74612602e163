// The entry points of the fast-mode kernels: checks of the arguments that
// say how much to do, the choice of vector extension, the per-line work of
// geolocation, and the call of the chosen extension's kernels.
//
// Why SLEEF and not glibc's libmvec: SLEEF documents an error bound for
// every function (3.5 ULP for the _u35 family used here, far inside the
// 0.1 arc second the fast mode promises) and offers each
// function under an explicit name per vector extension, so this file decides
// at run time which code runs, and the build needs no -march flag for the
// library; its deterministic (cinz) functions give the same bits for every
// extension, which keeps results independent of the CPU.  libmvec is reached
// through the compiler's auto-vectoriser with OpenMP SIMD declarations and
// -ffast-math-like flags, which would take the order of operations out of
// the code's hands, and its accuracy (4 ULP) and choice of variant are not
// stated per call.
#include <stdexcept>
#include <string>

#include "fastmath.h"
#include "kernel_table.h"

namespace geonav {
namespace fast {

namespace {

bool cpu_has(Isa isa)
{
    switch (isa) {
    case Isa::automatic:
    case Isa::sse2:
        return true;  // every x86-64 CPU
    case Isa::avx:
        return __builtin_cpu_supports("avx");
    case Isa::avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
}

Isa widest_supported()
{
    if (cpu_has(Isa::avx512)) {
        return Isa::avx512;
    }
    if (cpu_has(Isa::avx)) {
        return Isa::avx;
    }
    return Isa::sse2;
}

const detail::KernelTable &kernels(Isa isa)
{
    if (isa == Isa::automatic) {
        isa = selected_isa();
    }
    if (!cpu_has(isa)) {
        throw std::invalid_argument(std::string("geonav fast mode: this CPU cannot run the ") +
                                    isa_name(isa) + " kernels");
    }
    switch (isa) {
    case Isa::avx512:
        return detail::kAvx512Kernels;
    case Isa::avx:
        return detail::kAvxKernels;
    default:
        return detail::kSse2Kernels;
    }
}

template <typename T>
void locate(const double sun[3], const double pos[3], const double vel[3],
            const double angles[3], const double *views, std::ptrdiff_t n,
            const LocateOutputs<T> &out, Isa isa);

template <>
void locate<float>(const double sun[3], const double pos[3], const double vel[3],
                   const double angles[3], const double *views, std::ptrdiff_t n,
                   const LocateOutputs<float> &out, Isa isa)
{
    const detail::KernelTable &k = kernels(isa);
    if (n <= 0) {
        return;
    }
    k.locate_float(detail::line_geometry(sun, pos, vel, angles), views, n, out);
}

template <>
void locate<double>(const double sun[3], const double pos[3], const double vel[3],
                    const double angles[3], const double *views, std::ptrdiff_t n,
                    const LocateOutputs<double> &out, Isa isa)
{
    const detail::KernelTable &k = kernels(isa);
    if (n <= 0) {
        return;
    }
    k.locate_double(detail::line_geometry(sun, pos, vel, angles), views, n, out);
}

}  // namespace

bool isa_supported(Isa isa) { return cpu_has(isa); }

Isa selected_isa()
{
    // Decided once; the CPU does not change under a running process.
    static const Isa chosen = widest_supported();
    return chosen;
}

const char *isa_name(Isa isa)
{
    switch (isa) {
    case Isa::automatic:
        return "automatic";
    case Isa::sse2:
        return "sse2";
    case Isa::avx:
        return "avx";
    case Isa::avx512:
        return "avx512";
    }
    return "unknown";
}

void fast_sun_vectors(const Instants &times, std::ptrdiff_t n, double *sun, Isa isa)
{
    const detail::KernelTable &k = kernels(isa);
    if (n > 0) {
        k.sun_vectors(times, n, sun);
    }
}

void fast_sun_angles(const Instants &times, const double *lon, const double *lat,
                     std::ptrdiff_t n, double *zenith, double *azimuth, Isa isa)
{
    const detail::KernelTable &k = kernels(isa);
    if (n > 0) {
        k.sun_angles(times, lon, lat, n, zenith, azimuth, false);
    }
}

void fast_stored_sun_angles(const Instants &times, const double *lon, const double *lat,
                            std::ptrdiff_t n, double *zenith, double *azimuth, Isa isa)
{
    const detail::KernelTable &k = kernels(isa);
    if (n > 0) {
        k.sun_angles(times, lon, lat, n, zenith, azimuth, true);
    }
}

void fast_locate_line(const double sun[3], const double pos[3], const double vel[3],
                      const double angles[3], const double *views, std::ptrdiff_t n,
                      const LocateOutputs<float> &out, Isa isa)
{
    locate<float>(sun, pos, vel, angles, views, n, out, isa);
}

void fast_locate_line(const double sun[3], const double pos[3], const double vel[3],
                      const double angles[3], const double *views, std::ptrdiff_t n,
                      const LocateOutputs<double> &out, Isa isa)
{
    locate<double>(sun, pos, vel, angles, views, n, out, isa);
}

}  // namespace fast
}  // namespace geonav
