// SPDX-License-Identifier: MIT
#include "escaped_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vessa::cli {
namespace {

TEST(EscapedOutputTest, ShowsControlCharactersAndPassesTheRest)
{
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1b]0;title\x07\x1b[31mred\x1b[0m", "\\x1b]0;title\\x07\\x1b[31mred\\x1b[0m"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\x01\x1f\x7f", "\\x0d\\x01\\x1f\\x7f"},
        // Lines and columns stay; so do spaces, backslashes and UTF-8.
        {"line\tcolumn\n", "line\tcolumn\n"},
        {" \\x1b ~ caf\xC3\xA9 \xE2\x82\xAC", " \\x1b ~ caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        std::ostringstream target;
        {
            EscapedOutput escaped(target);
            // In one piece, then a byte at a time.
            target << c.written;
            for (const char byte : c.written) target.put(byte);
        }
        EXPECT_EQ(target.str(), c.shown + c.shown);
    }
}

TEST(EscapedOutputTest, ReleaseGivesTheStreamItsBytesBack)
{
    std::ostringstream target;
    std::ostream& stream = target;  // the buffer it writes to, not the string's own
    std::streambuf* own = stream.rdbuf();
    EscapedOutput escaped(stream);
    EXPECT_NE(stream.rdbuf(), own);
    target << "\x1b[2J";
    escaped.release();
    EXPECT_EQ(stream.rdbuf(), own);
    target << "\x1b[2J";
    EXPECT_EQ(target.str(), "\\x1b[2J\x1b[2J");
    EXPECT_TRUE(target.good());
}

}  // namespace
}  // namespace vessa::cli
