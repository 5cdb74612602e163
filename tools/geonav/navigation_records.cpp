// The pos, look and locate commands: Earth-fixed positions, viewing angles and geolocation.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "format.h"
#include "geonav.h"
#include "geonav_frontend/sun.h"
#include "geonav_frontend/terrain.h"
#include "input_limits.h"
#include "line_parser.h"
#include "line_reader.h"
#include "options.h"
#include "output.h"
#include "records.h"

namespace geonav_cli {

namespace {

// The bounds are tested on the parsed double, before it is rounded to float. `index` counts from 0
// and messages count from 1, so index 1 is reported as "field 2 (latitude)". The caller must have
// checked the field count first, since fields[index] is not bounds-checked.
float read_float(const std::vector<std::string_view> &fields, std::size_t index, const char *name,
                 double low, double high)
{
    return static_cast<float>(
        parse_real_in(Field{fields[index], static_cast<int>(index) + 1, name}, low, high));
}

// The terrain point of one view vector, its angles, height and status (the front-end layer's
// masked terrain line: a miss is nan in the seven values).
std::string terrain_record(const LocateScene &scene, const float view[3], int precision)
{
    std::array<float, geonav_frontend::kOutputCount> values;
    float height = 0.0f;
    std::int8_t status = 0;
    // The library writes its results through pointers. Height and status are bound here, and the
    // loop below must aim the location pointers at `values` before the call.
    geonav_frontend::TerrainOut out{{}, &height, &status};
    for (int v = 0; v < geonav_frontend::kOutputCount; ++v) out.location[v] = &values[v];
    const float views[1][3] = {{view[0], view[1], view[2]}};
    geonav_frontend::locate_terrain_samples(*scene.dem, scene.frame, scene.sun, views, 1, out,
                                            geonav_frontend::Azimuths::kSigned);
    std::string line = join_location(values, precision);
    line += ' ';
    append_fixed(line, height, precision);
    line += ' ';
    // to_string takes the int8_t as an int, so the status is printed as digits; appending it
    // directly would add a raw character.
    line += std::to_string(status);
    return line;
}

}  // namespace

std::string pos_record(std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    // This check must come before the reads below, which index `fields` directly. The reads then
    // run from left to right, so the first bad field is the one reported.
    expect_field_count(fields, 3, "LON LAT HEIGHT");
    const float lon = read_float(fields, 0, "longitude", kLowestLongitude, kHighestLongitude);
    const float lat = read_float(fields, 1, "latitude", -90, 90);
    const float height = read_float(fields, 2, "height", -kLargestDistanceKm, kLargestDistanceKm);

    float pos[3];
    // The record gives longitude first, but nav_get_pos takes latitude first.
    nav_get_pos(pos, lat, lon, height);
    return join_fixed({pos[0], pos[1], pos[2]}, precision);
}

std::string look_record(std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    expect_field_count(fields, 5, "X Y Z LON LAT");
    // clang-format off
    const float pos[3] = {
        read_float(fields, 0, "x", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 1, "y", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 2, "z", -kLargestDistanceKm, kLargestDistanceKm),
    };
    // clang-format on
    const float lon = read_float(fields, 3, "longitude", kLowestLongitude, kHighestLongitude);
    const float lat = read_float(fields, 4, "latitude", -90, 90);

    float zenith = 0.0f;
    float azimuth = 0.0f;
    get_zenaz(pos, lon, lat, &zenith, &azimuth);
    return join_zenith_azimuth(zenith, azimuth, precision);
}

// Builds what the records of one scan line share: the sun's direction and distance, and the
// orientation frame. Throws LineError without a field number when the state is unusable. It does
// not set `dem`, which locate_record tests to choose between terrain and ellipsoid.
LocateScene make_locate_scene(const float pos[3], const float vel[3], const float angles[3],
                              const Instant &instant)
{
    if (nav_inside_earth(pos) != 0) {
        throw LineError("the spacecraft position lies inside the Earth's ellipsoid");
    }
    LocateScene scene{};
    geonav_frontend::sun_at(instant.year, instant.day_of_year, instant.seconds, scene.sun,
                            scene.distance);
    scene.frame = geonav_frontend::orient_line(pos, vel, angles);
    // A degenerate state shows up as nan or infinity in the matrix, so a single non-finite element
    // is enough to refuse it here, before it can spread into every answer.
    for (const auto &row : scene.frame.orient) {
        for (float element : row) {
            if (!std::isfinite(element)) {
                throw LineError("position and velocity give no orbit frame "
                                "(the velocity, corrected for the Earth's rotation, is along "
                                "the nadir)");
            }
        }
    }
    return scene;
}

std::string locate_record(const LocateScene &scene, std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    expect_field_count(fields, 3, "U0 U1 U2");
    // clang-format off
    const float view[1][3] = {{
        read_float(fields, 0, "u0", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 1, "u1", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 2, "u2", -kLargestDistanceKm, kLargestDistanceKm),
    }};
    // clang-format on
    if (view[0][0] == 0.0f && view[0][1] == 0.0f && view[0][2] == 0.0f) {
        // The test is made on the rounded floats, so components too small for float, such as
        // 1e-60, count as zero too.
        throw LineError(1, 3, "view vector", "the vector has zero length");
    }
    // With a terrain model the answer has two more columns, height and status, after the location
    // values.
    if (scene.dem != nullptr) return terrain_record(scene, view[0], precision);
    // A line of sight that misses the Earth, or meets it only behind the spacecraft, gives nan
    // in every column.
    std::array<float, geonav_frontend::kOutputCount> values;
    geonav_frontend::LocationOut out;
    for (int v = 0; v < geonav_frontend::kOutputCount; ++v) out[v] = &values[v];
    geonav_frontend::locate_samples(scene.frame, scene.sun, view, 1, out);
    return join_location(values, precision);
}

namespace {

// Records read before the threads answer them.
constexpr std::size_t kBatchRecords = 8192;

// The answers to a batch of records, each part of the batch on a thread of its own (the
// last on the calling thread; a thread the system cannot start leaves its part and the
// rest to the calling thread).  Each answer is the record's own, whatever the threads.
void answer_batch(const std::vector<std::string> &records, const std::vector<bool> &cut,
                  const RecordFunction &fn, int workers, std::vector<std::string> &answers,
                  bool &ok)
{
    const std::size_t n = records.size();
    // Sized before any thread starts, so that each thread writes only to its own elements and
    // nothing is reallocated meanwhile.
    answers.assign(n, std::string());
    // At least one part, even for an empty batch, and no more parts than records.
    const std::size_t parts = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(workers), n));
    // Elements are char because vector<bool> packs its flags into shared words, where writes from
    // different threads would race.
    std::vector<char> part_ok(parts, 1);
    auto answer_part = [&](std::size_t part) {
        bool good = true;
        // The integer bounds leave no gap or overlap: 10 records in 4 parts split at 0, 2, 5, 7
        // and 10.
        for (std::size_t k = n * part / parts; k < n * (part + 1) / parts; ++k) {
            if (cut[k]) {
                good = false;
                answers[k] = std::string("ERROR: ") +
                             LineError("longer than " + std::to_string(kMaxRecordLength) +
                                       " bytes")
                                 .what();
            } else {
                answers[k] = answer_record(records[k], fn, good);
            }
        }
        part_ok[part] = good ? 1 : 0;
    };
    std::vector<std::thread> threads;
    std::size_t started = 0;
    try {
        // `started` advances only after a thread exists. With 4 parts, threads take 0 to 2 and the
        // caller takes 3; if the thread for part 1 fails, the caller takes 1 to 3.
        for (; started + 1 < parts; ++started) threads.emplace_back(answer_part, started);
    } catch (const std::exception &) {
        // No thread for part `started`: it and the rest are answered here.
    }
    for (std::size_t part = started; part < parts; ++part) answer_part(part);
    // The threads use this function's locals by reference, so all must be joined before part_ok is
    // read or the function returns.
    for (std::thread &t : threads) t.join();
    // `ok` is only ever lowered, so a failure in an earlier batch survives later good ones.
    for (char good : part_ok) ok = ok && good != 0;
}

}  // namespace

// Answers are written in input order, batch by batch. `fn` is called from several threads at once
// when there is more than one part, so it must tolerate concurrent calls.
int run_records_on_threads(const ParsedOptions &options, const RecordFunction &fn, int workers)
{
    Output out(stdout);
    bool ok = true;
    std::vector<std::string> records, answers;
    std::vector<bool> cut;
    auto flush = [&]() {
        answer_batch(records, cut, fn, workers, answers, ok);
        for (const std::string &answer : answers) {
            if (!out.write_line(answer)) return false;
        }
        // Both vectors are emptied together because cut[k] describes records[k].
        records.clear();
        cut.clear();
        return true;
    };
    int status = 0;
    if (options.has("--input-string")) {
        for (const std::string &record : split_records(options.value("--input-string"))) {
            records.push_back(record);
            cut.push_back(false);
        }
        if (!flush()) status = 1;
    } else {
        // The spare bytes let a record of exactly kMaxRecordLength bytes keep its trailing '\r'
        // without being marked as cut.
        LineReader reader(stdin, kMaxRecordLength + 2);
        for (;;) {
            const LineReader::Result result = reader.next();
            if (result == LineReader::Result::end) break;
            if (result == LineReader::Result::error) {
                // The records read before are answered first: nothing read is lost.
                const int error = reader.error_number();
                // The read error is reported only if the pending answers could be written; the
                // status is 1 either way.
                if (flush()) {
                    std::fprintf(stderr, "geonav: cannot read the input: %s\n",
                                 std::strerror(error));
                }
                status = 1;
                break;
            }
            std::string record = reader.line();
            if (!record.empty() && record.back() == '\r') record.pop_back();
            records.push_back(std::move(record));
            cut.push_back(reader.cut());
            // flush runs only when the batch is full, which bounds the records held in memory
            // however long the input is.
            if (records.size() == kBatchRecords && !flush()) {
                status = 1;
                break;
            }
        }
        // Answers the last, partly filled batch. After a failure the status is already 1, which
        // keeps the same records from being flushed twice.
        if (status == 0 && !records.empty() && !flush()) status = 1;
    }
    if (status == 0 && !ok) status = 1;
    // finish is called whatever the status, and its failure turns even a good run into 1.
    return out.finish() ? status : 1;
}

}  // namespace geonav_cli
