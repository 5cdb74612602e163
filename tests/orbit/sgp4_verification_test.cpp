// SGP4 against the published verification set of the 2006 revision of
// Spacetrack Report #3: every element set of SGP4-VER.TLE propagated at the
// times its second line names (start, stop and step, in minutes, after
// column 69), against the reference's states in tcppver.out, within 1e-6 km
// and 1e-9 km/s of their printed digits (8 and 9 decimals); and the sets
// that fail there fail here at the same time with the same code.
//
// tcppver.out holds, per element set, a header line "<satellite> xx", the
// state at the epoch, then the states at the times of the loop, until the
// stop time or the first time that failed; a failure itself is not printed.
// The codes of the failures are those the reference returns there (as
// python3-sgp4, which passes this set, gives them).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

constexpr double kPositionTolerance = 1e-6;  // km
constexpr double kVelocityTolerance = 1e-9;  // km/s

struct ElementSet {
    std::string line1, line2;
    double start, stop, step;  // minutes
};

struct Row {
    double minutes;
    double r[3], v[3];
};

std::string data_file(const char *name) { return std::string(GEONAV_SGP4_DATA_DIR) + "/" + name; }

std::vector<ElementSet> read_element_sets()
{
    std::ifstream in(data_file("SGP4-VER.TLE"));
    std::vector<ElementSet> sets;
    std::string line, first;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '1') {
            first = line;
            continue;
        }
        ElementSet set{first, line.substr(0, 69), 0.0, 0.0, 0.0};
        std::istringstream tail(line.substr(69));
        tail >> set.start >> set.stop >> set.step;
        sets.push_back(set);
    }
    return sets;
}

// The states of each element set in the order of the file (one satellite
// number appears twice).
std::vector<std::vector<Row>> read_reference_states()
{
    std::ifstream in(data_file("tcppver.out"));
    std::vector<std::vector<Row>> sets;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("xx") != std::string::npos) {
            sets.emplace_back();
            continue;
        }
        Row row;
        std::istringstream fields(line);
        if (fields >> row.minutes >> row.r[0] >> row.r[1] >> row.r[2] >> row.v[0] >> row.v[1] >>
            row.v[2]) {
            sets.back().push_back(row);
        }
    }
    return sets;
}

// The times of the reference's loop: the epoch, then start, start + step,
// ... and the stop time itself.
std::vector<double> loop_times(const ElementSet &set)
{
    std::vector<double> times{0.0};
    double t = set.start;
    if (std::fabs(t) > 1.0e-8) {
        t = t - set.step;
    }
    while (t < set.stop) {
        t = t + set.step;
        if (t > set.stop) {
            t = set.stop;
        }
        times.push_back(t);
    }
    return times;
}

// The element sets that fail, where and how: the first time of the loop
// that the reference does not print, and its code.  Index is the set's
// place in the file (20413 is there twice).
struct Failure {
    int index;
    long satellite;
    double minutes;
    int code;
};
// clang-format off
const Failure kFailures[] = {
    {11, 22312, 494.2028672, NAV_SGP4_MEAN_ELEMENTS},
    {22, 28350, 1560.0,      NAV_SGP4_MEAN_ELEMENTS},
    {25, 28872, 55.0,        NAV_SGP4_DECAYED},
    {26, 29141, 440.0,       NAV_SGP4_DECAYED},
    {29, 33333, 25.0,        NAV_SGP4_SEMI_LATUS_RECTUM},
    {30, 33334, 0.0,         NAV_SGP4_PERTURBED_ELEMENTS},
    {32, 20413, 1844345.0,   NAV_SGP4_DECAYED},
};
// clang-format on

// The three sets edited to fail in the model carry the checksums of the
// lines they were edited from.
const long kEditedSets[] = {33333, 33334, 33335};

bool is_edited(long satellite)
{
    for (long s : kEditedSets) {
        if (s == satellite) {
            return true;
        }
    }
    return false;
}

class Sgp4Verification : public ::testing::Test {
protected:
    void SetUp() override
    {
        sets_ = read_element_sets();
        states_ = read_reference_states();
        ASSERT_FALSE(sets_.empty())
            << "cannot read " << data_file("SGP4-VER.TLE")
            << ": the verification set comes with python3-sgp4 (Debian: python3-sgp4); "
               "install it and configure again";
        ASSERT_EQ(sets_.size(), states_.size()) << "SGP4-VER.TLE and tcppver.out disagree";
    }

    std::vector<ElementSet> sets_;
    std::vector<std::vector<Row>> states_;
};

TEST_F(Sgp4Verification, ParserReadsTheSetsAndRefusesTheEditedOnesByTheirChecksums)
{
    int edited = 0;
    for (const auto &set : sets_) {
        geonav_tle tle;
        geonav_tle_fault fault;
        const int status = nav_tle_parse(set.line1.c_str(), set.line2.c_str(), 0, &tle, &fault);
        const long satellite = std::stol(set.line1.substr(2, 5));
        SCOPED_TRACE(set.line1);
        if (is_edited(satellite)) {
            ++edited;
            EXPECT_EQ(status, NAV_TLE_CHECKSUM);
            EXPECT_EQ(fault.field, NAV_TLE_FIELD_CHECKSUM);
            EXPECT_EQ(fault.first_column, 69);
            EXPECT_EQ(fault.last_column, 69);
        } else {
            EXPECT_EQ(status, NAV_TLE_OK) << nav_tle_field_name(fault.field);
        }
        EXPECT_EQ(nav_tle_parse(set.line1.c_str(), set.line2.c_str(), NAV_TLE_IGNORE_CHECKSUM, &tle,
                                &fault),
                  NAV_TLE_OK);
        EXPECT_EQ(tle.satellite_number, satellite);
    }
    EXPECT_EQ(edited, 3);
}

TEST_F(Sgp4Verification, EveryStateWithinToleranceAndFailuresAtTheSameTimeWithTheSameCode)
{
    int compared = 0;
    double worst_r = 0.0, worst_v = 0.0;
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        const ElementSet &set = sets_[i];
        SCOPED_TRACE("element set " + std::to_string(i) + ": " + set.line1);
        geonav_tle tle;
        ASSERT_EQ(nav_tle_parse(set.line1.c_str(), set.line2.c_str(), NAV_TLE_IGNORE_CHECKSUM, &tle,
                                nullptr),
                  NAV_TLE_OK);
        const Failure *failure = nullptr;
        for (const auto &f : kFailures) {
            if (f.index == static_cast<int>(i)) {
                failure = &f;
                ASSERT_EQ(f.satellite, tle.satellite_number);
            }
        }

        geonav_sgp4 sat;
        const int init_status = nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &sat);
        if (failure != nullptr && failure->minutes == 0.0) {
            // The epoch state fails: there is no record (the reference
            // prints the state left over from the set before it).
            EXPECT_EQ(init_status, failure->code);
            continue;
        }
        ASSERT_EQ(init_status, NAV_SGP4_OK);

        const std::vector<double> times = loop_times(set);
        const std::vector<Row> &rows = states_[i];
        // The epoch's state, then the loop's times in order.
        std::size_t row = 0;
        for (std::size_t k = 0; k < times.size(); ++k) {
            double r[3] = {0, 0, 0}, v[3] = {0, 0, 0};
            const int status = nav_sgp4_propagate(&sat, times[k], r, v);
            if (row == rows.size()) {
                // The reference stopped before this time: it failed here.
                ASSERT_NE(failure, nullptr) << "the reference stops at " << times[k];
                EXPECT_EQ(times[k], failure->minutes);
                EXPECT_EQ(status, failure->code) << "at " << times[k] << " minutes";
                break;
            }
            // The file prints the minutes to 8 decimals.
            ASSERT_NEAR(rows[row].minutes, times[k], 1e-8)
                << "the loop's times differ from the file's";
            ASSERT_EQ(status, NAV_SGP4_OK) << "at " << times[k] << " minutes";
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(r[c], rows[row].r[c], kPositionTolerance) << times[k] << " min";
                EXPECT_NEAR(v[c], rows[row].v[c], kVelocityTolerance) << times[k] << " min";
                worst_r = std::fmax(worst_r, std::fabs(r[c] - rows[row].r[c]));
                worst_v = std::fmax(worst_v, std::fabs(v[c] - rows[row].v[c]));
            }
            ++compared;
            ++row;
        }
        if (failure == nullptr) {
            EXPECT_EQ(row, rows.size()) << "the reference has states after the stop time";
        }
    }
    std::printf("states compared: %d; largest difference %.3g km, %.3g km/s\n", compared, worst_r,
                worst_v);
}

}  // namespace
