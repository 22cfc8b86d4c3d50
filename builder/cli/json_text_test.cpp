// SPDX-License-Identifier: MIT
#include "json_text.h"

#include <gtest/gtest.h>

namespace vessa::cli {
namespace {

// Runs jsonString over a table of input and expected output: plain text, each kind of escape,
// valid sequences of two to four bytes, and malformed ones, where every bad byte yields its own
// U+FFFD.
TEST(JsonTextTest, EscapesWhatJsonRequiresAndReplacesBytesThatAreNotUtf8)
{
    struct Case {
        std::string text;
        std::string json;
    };
    // The NUL case passes its length, 13, since the text would otherwise end at the NUL; its
    // literal is split so that "de" is not read as part of \x07.
    const Case cases[] = {
        {"", "\"\""},
        {"plain /rates/USA_KOV_LB.csv", "\"plain /rates/USA_KOV_LB.csv\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {std::string("nul\0bell\x07"
                     "del\x7F",
                     13),
         "\"nul\\u0000bell\\u0007del\\u007F\""},
        {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA6",
         "\"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA6\""},
        {"Latin-1 Z\xFCrich", "\"Latin-1 Z\xEF\xBF\xBDrich\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace vessa::cli
