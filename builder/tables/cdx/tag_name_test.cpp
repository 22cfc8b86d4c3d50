// SPDX-License-Identifier: MIT
#include "cdx/tag_name.h"

#include <gtest/gtest.h>

namespace {

using namespace std::literals;

// Runs isTagName over a table of names and expected answers: both ends of the length range, a
// leading digit and characters outside the allowed set.
TEST(TagNameTest, LettersDigitsAndUnderscoreUpToTenNotStartingWithADigit)
{
    // The sv suffix keeps the trailing NUL as a fourth character; a plain literal would end at KEY
    // and pass.
    const std::pair<std::string_view, bool> cases[] = {
        {"KEY", true},        {"key", true},    {"_KEY", true},         {"K1", true},
        {"ABCDEFGHIJ", true}, {"", false},      {"ABCDEFGHIJK", false}, {"1KEY", false},
        {"KE Y", false},      {"KEY-2", false}, {"K\xC9Y", false},      {"KEY\0"sv, false},
        {"9", false},         {"_", true},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(tables::cdx::isTagName(name), valid) << '"' << name << '"';
}

}  // namespace
