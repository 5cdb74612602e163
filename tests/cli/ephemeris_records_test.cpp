// The ephemeris command's file and records, called directly: states of an OEM and an SP3 at
// record times, segments kept apart, and the refusals by keyword and value.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ephemeris.h"
#include "records.h"

namespace {

using geonav_cli::EphemerisError;
using geonav_cli::EphemerisFile;
using geonav_cli::EphemerisSettings;

// An OEM of two segments along a straight line at 7.5 km/s in y, each of two records and
// interpolated linearly, the second after a gap; %FRAME%, %SYSTEM% and %CENTRE% stand for the
// first segment's metadata.
const char *const kOem = "CCSDS_OEM_VERS = 2.0\n"
                         "CREATION_DATE = 2024-01-01T00:00:00\n"
                         "ORIGINATOR = TEST\n"
                         "META_START\n"
                         "OBJECT_NAME = SAT\n"
                         "OBJECT_ID = 1\n"
                         "CENTER_NAME = %CENTRE%\n"
                         "REF_FRAME = %FRAME%\n"
                         "TIME_SYSTEM = %SYSTEM%\n"
                         "START_TIME = 2024-01-01T00:00:00\n"
                         "STOP_TIME = 2024-01-01T00:01:00\n"
                         "INTERPOLATION = LINEAR\n"
                         "META_STOP\n"
                         "2024-01-01T00:00:00 7000 0 0 0 7.5 0\n"
                         "2024-01-01T00:01:00 7000 450 0 0 7.5 0\n"
                         "META_START\n"
                         "OBJECT_NAME = SAT\n"
                         "OBJECT_ID = 1\n"
                         "CENTER_NAME = EARTH\n"
                         "REF_FRAME = ITRF2014\n"
                         "TIME_SYSTEM = UTC\n"
                         "START_TIME = 2024-01-01T00:02:00\n"
                         "STOP_TIME = 2024-01-01T00:03:00\n"
                         "INTERPOLATION = LINEAR\n"
                         "META_STOP\n"
                         "2024-01-01T00:02:00 7000 900 0 0 7.5 0\n"
                         "2024-01-01T00:03:00 7000 1350 0 0 7.5 0\n";

std::string replaced(std::string text, const std::string &key, const std::string &value)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
        text.replace(at, key.size(), value);
    }
    return text;
}

// A temporary file of a text, removed at the end of the test.
class TextFile {
public:
    explicit TextFile(const std::string &text)
    {
        char name[] = "/tmp/geonav_ephemeris_XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path_ = name;
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    ~TextFile() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

std::string oem(const std::string &frame, const std::string &system, const std::string &centre)
{
    return replaced(replaced(replaced(kOem, "%FRAME%", frame), "%SYSTEM%", system), "%CENTRE%",
                    centre);
}

TEST(CliEphemeris, StatesOfEachSegmentAndNoneBetweenThem)
{
    const TextFile file(oem("ITRF2014", "UTC", "EARTH"));
    const EphemerisFile ephemeris(file.path(), EphemerisSettings{});
    // clang-format off
    const struct { const char *record; const char *answer; } cases[] = {
        {"2024-01-01T00:00:30Z", "7000.0000 225.0000 0.0000 0.0000000 7.5000000 0.0000000"},
        {"2024 1 150",           "7000.0000 1125.0000 0.0000 0.0000000 7.5000000 0.0000000"},
        {"2024-01-01T00:01:00Z", "7000.0000 450.0000 0.0000 0.0000000 7.5000000 0.0000000"},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(geonav_cli::ephemeris_record(ephemeris, c.record, 4), c.answer) << c.record;
    }
    // Between the segments, and after the last: no extrapolation.
    for (const char *record : {"2024-01-01T00:01:30Z", "2024-01-01T00:03:01Z"}) {
        EXPECT_THROW(geonav_cli::ephemeris_record(ephemeris, record, 4), geonav_cli::LineError)
            << record;
    }
    EXPECT_THROW(geonav_cli::ephemeris_record(ephemeris, "2024-01-01T00:00:30Z 1", 4),
                 geonav_cli::LineError);
}

TEST(CliEphemeris, TimeSystemsAndInertialFramesAreConverted)
{
    // TAI 37 s ahead of UTC in 2024: the UTC record time 00:00:30 is TAI 00:01:07, past the
    // first segment's records in TAI.
    const TextFile tai(oem("ITRF2014", "TAI", "EARTH"));
    const EphemerisFile in_tai(tai.path(), EphemerisSettings{});
    EXPECT_EQ(geonav_cli::ephemeris_record(in_tai, "2024-01-01T00:00:00Z", 4),
              "7000.0000 277.5000 0.0000 0.0000000 7.5000000 0.0000000");
    // The same state in EME2000 comes out turned: same radius, another direction.
    const TextFile j2000(oem("EME2000", "UTC", "EARTH"));
    const EphemerisFile inertial(j2000.path(), EphemerisSettings{});
    const std::string answer = geonav_cli::ephemeris_record(inertial, "2024-01-01T00:00:00Z", 4);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%lf %lf %lf", &x, &y, &z), 3) << answer;
    EXPECT_NEAR(x * x + y * y + z * z, 7000.0 * 7000.0, 1.0) << answer;
    EXPECT_GT(std::abs(y), 1000.0) << answer;
}

TEST(CliEphemeris, FilesThatCannotBeConvertedAreRefusedByKeywordAndValue)
{
    // clang-format off
    const struct { std::string text; const char *message; } cases[] = {
        {oem("RTN", "UTC", "EARTH"), ": REF_FRAME: 'RTN' is not a frame converted here"},
        {oem("ITRF2014", "TDB", "EARTH"), ": TIME_SYSTEM: 'TDB' is not a time system"},
        {oem("ITRF2014", "UTC", "MOON"), ": CENTER_NAME: 'MOON' is not the Earth"},
        {"CCSDS_AEM_VERS = 1.0\n", ": is an attitude file (AEM)"},
        {"CCSDS_OEM_VERS = 2.0\n", ":1"},  // the reader's file:line: FIELD: reason
    };
    // clang-format on
    for (const auto &c : cases) {
        const TextFile file(c.text);
        try {
            const EphemerisFile ephemeris(file.path(), EphemerisSettings{});
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const EphemerisError &error) {
            const std::string what = error.what();
            EXPECT_EQ(what.rfind(file.path(), 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

}  // namespace
