// The rules every line command shares, called directly: one answer line per record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "records.h"

namespace {

using geonav_cli::Instant;

// Any text, fed to any command, gives one line and never throws or crashes: random records
// built from the characters the formats are made of.
TEST(CliRecordLoop, ArbitraryRecordsAlwaysGiveOneAnswerLine)
{
    float pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0}, angles[3] = {0, 0, 0};
    const geonav_cli::LocateScene scene =
        geonav_cli::make_locate_scene(pos, vel, angles, Instant{2000, 1, 43200.0});
    // clang-format off
    const std::vector<geonav_cli::RecordFunction> commands = {
        [](std::string_view r) { return geonav_cli::sun_record(r, 4); },
        [](std::string_view r) { return geonav_cli::sunvec_record(r, 4); },
        [](std::string_view r) { return geonav_cli::pos_record(r, 4); },
        [](std::string_view r) { return geonav_cli::look_record(r, 4); },
        [&scene](std::string_view r) { return geonav_cli::locate_record(scene, r, 4); },
        [](std::string_view r) { return geonav_cli::date_record(r); },
        [](std::string_view r) { return geonav_cli::path_record(r); },
    };
    // clang-format on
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

// A stream that gives `text` and then fails with EIO, as a disk or a network file system can
// in the middle of a file.
struct FailingSource {
    std::string text;
    std::size_t given = 0;
};

ssize_t read_then_fail(void *cookie, char *buffer, std::size_t size)
{
    FailingSource *source = static_cast<FailingSource *>(cookie);
    if (source->given == source->text.size()) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, source->text.size() - source->given);
    std::memcpy(buffer, source->text.data() + source->given, n);
    source->given += n;
    return static_cast<ssize_t>(n);
}

// A read error in the middle of the input: the records read before it are answered and
// written, the error is reported with its reason, and the status is 1.
TEST(CliRecordLoop, AReadErrorMidwayKeepsTheAnswersBeforeIt)
{
    FailingSource source{"0 0 0\n# a comment\n0 0 0\n0 0"};  // the last line is cut by the error
    cookie_io_functions_t functions{read_then_fail, nullptr, nullptr, nullptr};
    std::FILE *in = fopencookie(&source, "r", functions);
    ASSERT_NE(in, nullptr);
    char *written = nullptr;
    std::size_t written_size = 0;
    std::FILE *out = open_memstream(&written, &written_size);
    ASSERT_NE(out, nullptr);

    testing::internal::CaptureStderr();
    int status = 0;
    {
        geonav_cli::Output output(out);
        status = geonav_cli::run_record_stream(
            in, [](std::string_view r) { return geonav_cli::pos_record(r, 1); }, output);
        EXPECT_TRUE(output.finish());
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    std::fclose(in);
    std::fclose(out);
    const std::string answers(written, written_size);
    std::free(written);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(answers, "6378.1 0.0 0.0\n# a comment\n6378.1 0.0 0.0\n");
    EXPECT_EQ(errors, "geonav: cannot read the input: Input/output error\n");
}

}  // namespace
