// SPDX-License-Identifier: MIT
#include "rates/csv_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vessa {
namespace {

// Checks the two CSV splitters against written-out fields and against each other. Each table case
// runs through SplitCsvLine() first; SplitPlainCsvLine() must then give the same fields, or refuse
// the line if it holds a quote. The generated lines repeat that comparison at lengths that reach
// the sixteen-byte loop, with SplitCsvLine() as the reference. The last test pins the error raised
// for a field the list lacks.
struct SplitCase {
    std::string line;
    std::vector<std::string> fields;
};

class SplitCsvLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCsvLineTest, GivesTheFieldsInOrder)
{
    StringList list;
    // A stale entry proves that the split clears the list first: if it stayed, every case would
    // count one field too many.
    list.add("left over from the line before");
    const int count = SplitCsvLine(GetParam().line, list);

    std::vector<std::string> got;
    for (int i = 0; i < list.count(); ++i) got.push_back(list.at(i));
    EXPECT_EQ(count, static_cast<int>(GetParam().fields.size()));
    EXPECT_EQ(got, GetParam().fields);

    // Without quotes, the split into views gives the same fields; with one, none.
    std::vector<std::string_view> views{"left over"};
    const bool plain = SplitPlainCsvLine(GetParam().line, views);
    EXPECT_EQ(plain, GetParam().line.find('"') == std::string::npos);
    if (plain) {
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), GetParam().fields);
    } else {
        EXPECT_TRUE(views.empty());
    }
}

// A doubled quote is no escape: in "a""b" the field closes after a, and the rest up to the comma,
// quotes included, is appended, which gives a"b".
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCsvLineTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a,b,c", {"a", "b", "c"}},
                      SplitCase{"a,,b", {"a", "", "b"}}, SplitCase{"a,b,", {"a", "b"}},
                      SplitCase{",", {""}}, SplitCase{",a", {"", "a"}},
                      SplitCase{"\"a,b\",c", {"a,b", "c"}}, SplitCase{"\"a\"\"b\"", {"a\"b\""}},
                      SplitCase{"\"ab\"cd,e", {"abcd", "e"}}, SplitCase{"a\"b,c", {"a\"b", "c"}},
                      SplitCase{"\"a,b", {"a,b"}}, SplitCase{" \"a\" ,b", {" \"a\" ", "b"}},
                      SplitCase{"\"\",x", {"", "x"}}, SplitCase{"a,\"b,c\",d", {"a", "b,c", "d"}}));

// Long lines too, commas and quotes anywhere, at the edges of sixteen bytes
// among them: the views are the list's fields, or there are none.
TEST(SplitPlainCsvLineTest, GivesTheListsFieldsForLinesOfAnyLength)
{
    // The fixed seed repeats the same lines on every run; lengths of 0 to 69 give none to four
    // full blocks of sixteen, with and without a tail.
    std::mt19937 random(7);
    const char alphabet[] = "0123456789.,,,";
    for (int i = 0; i < 20000; ++i) {
        std::string line(random() % 70, ' ');
        for (char& c : line) c = alphabet[random() % (sizeof alphabet - 1)];
        if (!line.empty() && random() % 8 == 0) line[random() % line.size()] = '"';
        StringList list;
        SplitCsvLine(line, list);
        std::vector<std::string_view> views;
        const bool plain = SplitPlainCsvLine(line, views);
        ASSERT_EQ(plain, line.find('"') == std::string::npos) << line;
        if (!plain) {
            ASSERT_TRUE(views.empty()) << line;
            continue;
        }
        ASSERT_EQ(int(views.size()), list.count()) << line;
        for (size_t k = 0; k < views.size(); ++k) ASSERT_EQ(views[k], list.at(int(k))) << line;
    }
}

TEST(StringListTest, ReadingPastTheEndRaisesTheListIndexError)
{
    StringList list;
    SplitCsvLine("a,b", list);
    EXPECT_EQ(list.at(1), "b");
    try {
        list.at(2);
        FAIL() << "no error raised";
    } catch (const RunError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (2)");
    }
    // An empty line leaves no field, so even index 0 raises; the a and b of the earlier split must
    // be gone.
    SplitCsvLine("", list);
    EXPECT_THROW(list.at(0), RunError);
}

}  // namespace
}  // namespace vessa
