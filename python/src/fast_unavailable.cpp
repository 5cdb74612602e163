// The fast mode's loops where the module is built without the fast-mode
// kernels (no SLEEF, or not x86-64): each says so.
#include <stdexcept>

#include "fast_kernels.h"

namespace geonav_python {

namespace {

[[noreturn]] void unavailable()
{
    throw std::runtime_error("the fast mode (exact=False) is not built into this geonav: it "
                             "needs SLEEF (Debian's libsleef-dev) on x86-64");
}

}  // namespace

void fast_sun_angles(const int *, const int *, const double *, const double *, const double *,
                     std::size_t, double *, double *, std::ptrdiff_t)
{
    unavailable();
}

void fast_locate_with_sun(const double *, const double *, const double *, const double *,
                          FastViews, std::size_t, int, const FastLocationOut &)
{
    unavailable();
}

void fast_locate_with_time(const int *, const int *, const double *, const double *,
                           const double *, const double *, FastViews, std::size_t, int,
                           const FastLocationOut &)
{
    unavailable();
}

std::string fast_isa()
{
    return "";
}

}  // namespace geonav_python
