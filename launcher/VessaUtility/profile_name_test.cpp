// SPDX-License-Identifier: MIT
#include "profile_name.h"

#include <gtest/gtest.h>

namespace profiles {
namespace {

// Checks safeFileName() against a table of awkward byte strings and ProfileNamer against short
// runs of records. Each HostileName row becomes a separate test named by its label. The namer
// tests share one ProfileNamer across their calls, so their order matters: a later expectation
// depends on the names handed out before it.
struct HostileName {
    const char* label;  // names the case in the test list
    std::string text;
    std::string expected;
};

class SafeFileNameTest : public ::testing::TestWithParam<HostileName> {};

TEST_P(SafeFileNameTest, KeepsOnlyBytesThatCannotLeaveTheFolder)
{
    const std::string name = safeFileName(GetParam().text);
    EXPECT_EQ(name, GetParam().expected);
    // The allowed bytes are checked apart from the expected text, so a mistaken expectation in a
    // row cannot let a forbidden byte through.
    EXPECT_EQ(
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    RecordValues, SafeFileNameTest,
    ::testing::Values(
        HostileName{"TrailingBlanks", "ACME-001            ", "ACME-001"},
        HostileName{"ParentFolders", "../../etc/passwd", "etc_passwd"},
        HostileName{"DotDot", "..", ""},
        HostileName{"Dot", ".", ""},
        HostileName{"Separators", "a/b\\c:d", "a_b_c_d"},
        HostileName{"AbsolutePath", "/absolute", "absolute"},
        HostileName{"ZeroByte", std::string("x\0y", 3), "x_y"},
        HostileName{"ControlBytes", "\x01\t\n\r\x7F", ""},
        HostileName{"Extension", "name.profile", "name_profile"},
        HostileName{"NonAscii", "Caf\xE9 \xC3\xA9t\xC3\xA9", "Caf_t"},
        HostileName{"TooLong", std::string(100, 'K'), std::string(64, 'K')}),
    [](const ::testing::TestParamInfo<HostileName>& param) { return param.param.label; });
// clang-format on

ContractRecord record(uint32_t recno, std::vector<ContractField> fields, std::vector<char> types)
{
    return {recno, std::move(fields), std::move(types)};
}

TEST(ProfileNamerTest, NamesFromFirstCharacterFieldElseRecordNumber)
{
    ProfileNamer namer;
    // ID comes first but has type N, so it is passed over in favour of the first C field.
    EXPECT_EQ(namer.nameFor(record(1, {{"ID", "7"}, {"CONTRACT", "ACME"}}, {'N', 'C'})),
              "ACME.profile");
    // The blanks fold into a single '_', which is trimmed away, so the record number takes over.
    EXPECT_EQ(namer.nameFor(record(2, {{"CONTRACT", "   "}}, {'C'})), "record_2.profile");
    EXPECT_EQ(namer.nameFor(record(3, {{"ID", "9"}}, {'N'})), "record_3.profile");
}

TEST(ProfileNamerTest, SameNameInOneRunGetsRecordNumber)
{
    ProfileNamer namer;
    EXPECT_EQ(namer.nameFor(record(1, {{"C", "ACME"}}, {'C'})), "ACME.profile");
    EXPECT_EQ(namer.nameFor(record(2, {{"C", "acme"}}, {'C'})), "acme_2.profile");
    // The clash appears only after cleaning, when "ACME/" has become ACME.
    EXPECT_EQ(namer.nameFor(record(3, {{"C", "ACME/"}}, {'C'})), "ACME_3.profile");
    // Record 2 already received acme_2 through its suffix, so suffixed names have to be remembered
    // too.
    EXPECT_EQ(namer.nameFor(record(4, {{"C", "acme_2"}}, {'C'})), "acme_2_4.profile");
}

}  // namespace
}  // namespace profiles
