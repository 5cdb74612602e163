// The rules every line command shares, called directly: one answer line per record.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records.h"

namespace {

using geonav_cli::Instant;

// Any text, fed to any command, gives one line and never throws or crashes: random records
// built from the characters the formats are made of.
TEST(CliRecordLoop, ArbitraryRecordsAlwaysGiveOneAnswerLine) {
    float pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0}, angles[3] = {0, 0, 0};
    const geonav_cli::LocateScene scene =
        geonav_cli::make_locate_scene(pos, vel, angles, Instant{2000, 1, 43200.0});
    const std::vector<geonav_cli::RecordFunction> commands = {
        [](std::string_view r) { return geonav_cli::sun_record(r, 4); },
        [](std::string_view r) { return geonav_cli::sunvec_record(r, 4); },
        [](std::string_view r) { return geonav_cli::pos_record(r, 4); },
        [](std::string_view r) { return geonav_cli::look_record(r, 4); },
        [&scene](std::string_view r) { return geonav_cli::locate_record(scene, r, 4); },
        [](std::string_view r) { return geonav_cli::date_record(r); },
        [](std::string_view r) { return geonav_cli::path_record(r); },
    };
    const std::string alphabet = "0123456789012345678901234567890123456789 ,-+.eETZ:Jj$/#\t\x7f";
    std::mt19937 random(20240620);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string record;
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) record += alphabet[random() % alphabet.size()];
        for (const auto &command : commands) {
            bool ok = true;
            std::string line;
            ASSERT_NO_THROW(line = geonav_cli::answer_record(record, command, ok)) << record;
            EXPECT_EQ(line.find('\n'), std::string::npos) << record;
            if (!ok) EXPECT_EQ(line.rfind("ERROR: ", 0), 0u) << record;
        }
    }
}

}  // namespace
