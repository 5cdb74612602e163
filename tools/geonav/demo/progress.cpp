// The demo's progress.  See progress.h.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace geonav_cli {

Progress::Progress()
    : enabled_(isatty(STDERR_FILENO) != 0), start_(std::chrono::steady_clock::now())
{}

Progress::~Progress() { finish(); }

void Progress::finish()
{
    if (shown_ < 0) return;
    // Blanks over "geonav demo: 100%", then back to the start of the emptied line.
    std::fputs("\r                  \r", stderr);
    std::fflush(stderr);
    shown_ = -1;
    enabled_ = false;
}

void Progress::update(int done, int total)
{
    if (!enabled_) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed.count() < 1.0) return;
    const int percent = static_cast<int>(100.0 * done / total);
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(stderr, "\rgeonav demo: %3d%%", percent);
    std::fflush(stderr);
}

}  // namespace geonav_cli
