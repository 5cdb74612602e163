// The outputs of a geolocation, described once.
//
// Every front end takes its output variables from this table: the Python
// result fields and their CF attributes, the campaigns' NetCDF variables,
// the tool's columns, and the documentation's table.  An output is known by
// its index (Output) and filled by it; adding one means a row here, an
// enumerator, and the routine that fills it (locate_samples).
#ifndef GEONAV_FRONTEND_OUTPUTS_H
#define GEONAV_FRONTEND_OUTPUTS_H

#include <array>

namespace geonav_frontend {

// The per-sample outputs of a geolocation, in the order of the table.
enum Output : int {
    kLongitude,
    kLatitude,
    kSolarZenith,
    kSolarAzimuth,
    kSensorZenith,
    kSensorAzimuth,
    kOutputCount
};

// One output variable.
struct OutputVariable {
    const char *name;           // variable name of files and columns ("longitude")
    const char *field;          // field of the Python result ("lon")
    const char *standard_name;  // CF standard name
    const char *long_name;      // CF long name
    const char *units;          // CF units
    double valid_min;           // CF valid_range, of the values as the front ends give them
    double valid_max;
    double fill_value;          // what stands for a missing value in files (NaN in memory)
    const char *dtype;          // numpy name of the stored type
    bool azimuth;               // clockwise from north: the front ends give it 0..360
};

// The table, indexed by Output.
extern const std::array<OutputVariable, kOutputCount> kLocationOutputs;

// Where a geolocation writes: output v of sample k at out[v][k].
using LocationOut = std::array<float *, kOutputCount>;

// The outputs a terrain-corrected geolocation adds to the six, in order.
enum TerrainOutput : int {
    kHeight,  // metres above the ellipsoid of the terrain point
    kStatus,  // what the search found (one of kTerrainStatusFlags)
    kTerrainOutputCount
};

// The table of the terrain outputs, indexed by TerrainOutput (the same
// columns as kLocationOutputs; the status is stored as int8, whose fill
// value is one no sample takes, for memory only: files hold the status
// without a fill value).
extern const std::array<OutputVariable, kTerrainOutputCount> kTerrainOutputs;

// One value of the status and its CF flag meaning (a single word).
struct StatusFlag {
    int value;
    const char *meaning;
};

// The status values, in increasing order, with their meanings.
extern const std::array<StatusFlag, 5> kTerrainStatusFlags;

}  // namespace geonav_frontend

#endif
