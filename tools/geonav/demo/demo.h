// The demo command: a built-in scene geolocated with the library, written as CSV and SVG.
#ifndef GEONAV_TOOLS_DEMO_H
#define GEONAV_TOOLS_DEMO_H

#include <cstdio>
#include <string>

#include "civil_time.h"
#include "output.h"

namespace geonav_cli {

// The scene (geonav_frontend/demo_scene.h): a sun-synchronous circular orbit and a cross-track
// scanner.  The picture's grid:
constexpr int kDemoGridStep = 8;                  // every 8th sample and line in the picture
constexpr int kDemoMaxPictureRows = 100;          // keeps the SVG near a megabyte

struct DemoSettings {
    int lines = 400;
    double line_interval = 6.0;  // seconds between scan lines: 400 lines span 40 minutes
    CivilTime node_time{{2024, 6, 21}, 10, 30, 0.0};  // UT of the descending-node crossing
    std::string out_dir = ".";
    int precision = 4;  // decimals in the CSV
};

// The UT instant of scan line `line` (0..lines-1): the lines are line_interval apart and centred
// on the descending-node crossing.
Instant demo_line_time(const DemoSettings &settings, int line);

// Runs the scene, writes <out_dir>/swath.csv and <out_dir>/swath.svg, and writes a summary to
// `summary` (whose failure the caller reports with Output::finish).  Progress goes to standard error while it runs, only when that is a terminal and
// the run takes longer than a second.  Returns 0, or 1 after a message on standard error when a
// file cannot be written.
int run_demo(const DemoSettings &settings, Output &summary);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_DEMO_H
