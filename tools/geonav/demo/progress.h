// The demo's progress: a percentage on standard error, rewritten in place.
#ifndef GEONAV_TOOLS_DEMO_PROGRESS_H
#define GEONAV_TOOLS_DEMO_PROGRESS_H

#include <chrono>

namespace geonav_cli {

// Silent unless standard error is a terminal and the run has taken more than a second, so
// that a quick run or a redirected one shows nothing; the line is wiped at the end.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // `done` of `total` steps are finished.
    void update(int done, int total);

    // Wipes the percentage and leaves the cursor at the start of that line, so that what is
    // printed next (the summary) starts on a line of its own; later updates show nothing.
    // Called before anything else is printed; the destructor calls it too.
    void finish();

private:
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
    int shown_ = -1;  // the percentage on the screen, -1 before the first
};

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_DEMO_PROGRESS_H
