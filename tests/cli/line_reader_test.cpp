// The tool's bounded line reader, called directly on texts held in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "line_reader.h"

namespace {

using geonav_cli::LineReader;

struct ReadLine {
    std::string text;
    bool cut;
};

// Every line the reader gives for `text`, with at most `longest` bytes kept of each.
std::vector<ReadLine> read_all(std::string text, std::size_t longest)
{
    std::vector<ReadLine> lines;
    std::FILE *in = fmemopen(text.data(), text.size(), "r");
    if (in == nullptr) return lines;
    LineReader reader(in, longest);
    LineReader::Result result;
    while ((result = reader.next()) == LineReader::Result::line) {
        lines.push_back({reader.line(), reader.cut()});
    }
    EXPECT_EQ(result, LineReader::Result::end);
    std::fclose(in);
    return lines;
}

TEST(CliLineReader, LinesUpToTheLimitWholeLongerOnesCut)
{
    // clang-format off
    const struct {
        std::string text;
        std::vector<ReadLine> lines;
    } cases[] = {
        {"abc\n\ndef", {{"abc", false}, {"", false}, {"def", false}}},  // no final newline
        {"abcd\nabcde\n", {{"abcd", false}, {"abcd", true}}},           // at and over the limit
        {"ab\r\n\n\n", {{"ab\r", false}, {"", false}, {"", false}}},    // '\r' is the caller's
        {std::string("a\0b\nc", 5), {{std::string("a\0b", 3), false}, {"c", false}}},
        {"\n", {{"", false}}},
    };
    // clang-format on
    for (const auto &c : cases) {
        const std::vector<ReadLine> got = read_all(c.text, 4);
        ASSERT_EQ(got.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.text << " line " << i;
            EXPECT_EQ(got[i].cut, c.lines[i].cut) << c.text << " line " << i;
        }
    }
}

// Lines of many lengths, so that some cross the boundaries of the reader's 64 KiB chunks and
// some are far longer than a chunk: each comes back as its first bytes, cut when it is longer.
TEST(CliLineReader, LinesAcrossChunkBoundaries)
{
    std::vector<std::string> lines;
    std::string text;
    for (int k = 0; k < 400; ++k) {
        const std::size_t length = (k * 7919) % 3000 + (k % 50 == 0 ? 150000 : 0);
        std::string line(length, static_cast<char>('a' + k % 26));
        if (!line.empty()) line[0] = '#';
        lines.push_back(line);
        text += line + "\n";
    }
    ASSERT_GT(text.size(), 4u * 65536u);
    for (std::size_t longest : {std::size_t{100}, std::size_t{4098}, std::size_t{200000}}) {
        const std::vector<ReadLine> got = read_all(text, longest);
        ASSERT_EQ(got.size(), lines.size()) << longest;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(got[i].text, lines[i].substr(0, longest)) << "line " << i << ", " << longest;
            ASSERT_EQ(got[i].cut, lines[i].size() > longest) << "line " << i << ", " << longest;
        }
    }
}

}  // namespace
