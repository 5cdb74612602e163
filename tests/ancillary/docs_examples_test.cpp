// The examples of docs/ancillary.md read as the page says: its first fenced
// block is an OEM, its second an AEM, its third an SP3 file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geonav.h"

namespace {

// Text is taken between one marker of three backticks plus newline and the next, so fences around
// the line A give the single block "A\n". A fence followed by a language tag does not match, which
// would shift the pairing, so the page has to open its blocks with bare fences.
std::vector<std::string> fenced_blocks(const std::string &text)
{
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while ((at = text.find("```\n", at)) != std::string::npos) {
        const std::size_t begin = at + 4;
        const std::size_t end = text.find("```\n", begin);
        if (end == std::string::npos) {
            break;
        }
        blocks.push_back(text.substr(begin, end - begin));
        // Resuming past the closing fence keeps it from being taken as the next opening one.
        at = end + 4;
    }
    return blocks;
}

TEST(AncillaryDocs, ExamplesReadAsThePageSays)
{
    std::ifstream in(GEONAV_DOCS_DIR "/ancillary.md");
    ASSERT_TRUE(in) << "docs/ancillary.md not found";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> blocks = fenced_blocks(text.str());
    // A miscount has to stop the test here, because the indexes 0 to 2 below would otherwise run
    // past the vector.
    ASSERT_EQ(blocks.size(), 3u);
    geonav_ancillary_error error;
    geonav_oem *oem = geonav_oem_parse(blocks[0].data(), blocks[0].size(), "oem example", &error);
    EXPECT_NE(oem, nullptr) << error.message;
    geonav_oem_free(oem);
    geonav_aem *aem = geonav_aem_parse(blocks[1].data(), blocks[1].size(), "aem example", &error);
    EXPECT_NE(aem, nullptr) << error.message;
    geonav_aem_free(aem);
    geonav_sp3 *sp3 = geonav_sp3_parse(blocks[2].data(), blocks[2].size(), "sp3 example", &error);
    ASSERT_NE(sp3, nullptr) << error.message;
    EXPECT_TRUE(std::isnan(geonav_sp3_clocks(sp3, 0)[1]));
    geonav_sp3_free(sp3);
}

}  // namespace
