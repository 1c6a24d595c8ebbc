#include "core/base/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Texts of every length around the sixteen-byte steps and the 255-step count of a lane, the
// bytes looked for placed anywhere, against a plain loop over the same bytes.
TEST(ByteScan, AgreesWithALookAtEachByte) {
    std::mt19937 rng(7);
    const std::string alphabet = "ab^^^\t\r\n x";
    for (size_t length : {0, 1, 15, 16, 17, 31, 33, 64, 100, 4079, 4080, 4081, 9000}) {
        for (int round = 0; round < 20; ++round) {
            std::string text(length, 'a');
            // Mostly plain letters, a few of the bytes looked for.
            for (char& c : text)
                if (rng() % 8 == 0)
                    c = alphabet[rng() % alphabet.size()];
            size_t carets = 0;
            bool breaks = false;
            size_t first = std::string::npos;
            for (size_t i = 0; i < text.size(); ++i) {
                carets += text[i] == '^';
                const bool isBreak = text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
                breaks = breaks || isBreak;
                if (isBreak && first == std::string::npos)
                    first = i;
            }
            const bytescan::Census census = bytescan::countAndFlag(text, '^', '\t', '\r', '\n');
            EXPECT_EQ(census.matches, carets) << length;
            EXPECT_EQ(census.flagged, breaks) << length;
            EXPECT_EQ(bytescan::findAnyOf(text, 0, '\t', '\r', '\n'), first) << length;
            if (first != std::string::npos && first + 1 <= text.size()) {
                const size_t next = text.find_first_of("\t\r\n", first + 1);
                EXPECT_EQ(bytescan::findAnyOf(text, first + 1, '\t', '\r', '\n'), next) << length;
            }
        }
    }
}

TEST(ByteScan, HighBytesAndLongRunsOfTheCountedByte) {
    // A lane counts at most 255 matches before it is added up; bytes above 127 are no match.
    const std::string carets(16 * 300 + 5, '^');
    EXPECT_EQ(bytescan::countAndFlag(carets, '^', '\t', '\r', '\n').matches, carets.size());
    const std::string high(40, '\xde');
    EXPECT_EQ(bytescan::countAndFlag(high, '^', '\t', '\r', '\n').matches, 0u);
    EXPECT_EQ(bytescan::countAndFlag(high, '\xde', '\t', '\r', '\n').matches, 40u);
    EXPECT_FALSE(bytescan::countAndFlag(high, '^', '\t', '\r', '\n').flagged);
}

} // namespace
