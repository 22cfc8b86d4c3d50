// SPDX-License-Identifier: MIT
#include "tables/xbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "testing/index_test_support.h"
#include "testing/table_test_support.h"

using namespace vessa::testing;

namespace {

// Reading stops at the first character that cannot continue the number, and a text with no number
// at its start gives 0. A sign must touch its digits, so "- 3" is 0. Values outside 32 bits stop
// at the nearest limit instead of wrapping: "2147483648" gives 2147483647.
TEST(XbaseNumbersTest, AtoiReadsTheLeadingDecimalNumber)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {" 42", 42},
        {"-17", -17},
        {"+5", 5},
        {"3.9", 3},
        {"99999.99", 99999},
        {"0007", 7},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(xbase::atoi(text), value) << '"' << text << '"';
}

TEST(XbaseNumbersTest, AtodReadsTheLeadingDecimalNumber)
{
    // Words and hex forms that the C library would take are not numbers here: "nan" and "inf" give
    // 0, and "0x10" stops at the x. A comma ends the number whatever the locale, and an exponent
    // without digits is dropped, so "1.5e" is 1.5.
    const std::pair<const char*, double> cases[] = {
        {" 3.5", 3.5},   {"", 0.0},       {"12abc", 12.0}, {"-0.25", -0.25},       {".5", 0.5},
        {"+2.", 2.0},    {"1e3", 1000.0}, {"1.5e", 1.5},   {"abc", 0.0},           {".", 0.0},
        {"nan", 0.0},    {"inf", 0.0},    {"0x10", 0.0},   {"99999.99", 99999.99}, {"1,5", 1.0},
        {"1e-400", 0.0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(xbase::atod(text), value) << '"' << text << '"';
    EXPECT_EQ(xbase::atod("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(xbase::atod("-1e400"), -std::numeric_limits<double>::infinity());
    // Out of range below: zero, however it is written; above: infinity.
    const std::string zeros(400, '0');
    EXPECT_EQ(xbase::atod("0." + zeros + "5"), 0.0);
    // A negative zero compares equal to 0.0, so the sign of the result is left open here.
    EXPECT_EQ(xbase::atod("-0." + zeros + "5"), 0.0);
    EXPECT_EQ(xbase::atod("5e-400"), 0.0);
    // The zeros and the exponent add up: the digits alone are 5e-401, and the exponent takes them
    // to 5e-411.
    EXPECT_EQ(xbase::atod("0." + zeros + "5e-10"), 0.0);
    EXPECT_EQ(xbase::atod("0.5e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(xbase::atod("5" + zeros), std::numeric_limits<double>::infinity());
    // The negative exponent does not bring this back into range: 5e400 with e-3 is 5e397, still
    // far above the largest double, about 1.8e308.
    EXPECT_EQ(xbase::atod("5" + zeros + "e-3"), std::numeric_limits<double>::infinity());
}

// Random texts of digits, points, signs, blanks and exponents read as the C
// library reads them.
TEST(XbaseNumbersTest, AtodAgreesWithStrtodOnDecimalTexts)
{
    // 40 of the 46 characters are digits, so many texts hold a real number. Without the letters of
    // "nan", "inf" and "0x", strtod() never meets the forms that atod() refuses.
    const char alphabet[] = "0123456789012345678901234567890123456789..-+ e";
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int length = int(random() % 20);
        // The size less one leaves out the terminating zero of the array, which would end the text
        // early for strtod() only.
        for (int k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
        // One-digit exponents at most: subnormal and overflowing values are covered above.
        const size_t e = text.find('e');
        // Keeps one character after the first e: "1e234" becomes "1e2". A signed exponent loses
        // its digits, "1e-5" becoming "1e-", which also tries the exponent that must be ignored.
        if (e != std::string::npos && e + 2 < text.size()) text.resize(e + 2);
        ASSERT_EQ(xbase::atod(text), std::strtod(text.c_str(), nullptr)) << '"' << text << '"';
        int plainDecimals = 0;
        ASSERT_EQ(xbase::atod(text, plainDecimals), xbase::atod(text)) << '"' << text << '"';
    }
}

// Plain text is told with its decimals; the value is atod()'s either way.
TEST(XbaseNumbersTest, AtodTellsPlainTextAndItsDecimals)
{
    // Plain means digits without a needless leading zero, and a point only with digits on both
    // sides. A sign, a blank or an exponent makes the text not plain, though its number is still
    // read. Length counts too: the 12 digits of "999999999999" pass, the 13 of "1234567890.123" do
    // not.
    const std::pair<const char*, int> cases[] = {
        {"12.50", 2},
        {"125", 0},
        {"0.5", 1},
        {"0", 0},
        {"0.00", 2},
        {"999999999999", 0},
        {"1234567890.123", tables::kNotPlainText},
        {"05", tables::kNotPlainText},
        {"5.", tables::kNotPlainText},
        {".5", tables::kNotPlainText},
        {" 12.50", tables::kNotPlainText},
        {"12.50 ", tables::kNotPlainText},
        {"+1.5", tables::kNotPlainText},
        {"-1.5", tables::kNotPlainText},
        {"1.5x", tables::kNotPlainText},
        {"1e5", tables::kNotPlainText},
        {"1.2.3", tables::kNotPlainText},
        {"", tables::kNotPlainText},
        {"1,5", tables::kNotPlainText},
    };
    for (const auto& [text, decimals] : cases) {
        // No plain case expects 99, so an atod() that left the argument unset would fail them.
        int plainDecimals = 99;
        EXPECT_EQ(xbase::atod(text, plainDecimals), xbase::atod(text)) << '"' << text << '"';
        EXPECT_EQ(plainDecimals, decimals) << '"' << text << '"';
    }
}

TEST(XbaseNumbersTest, CopyLeftTakesAtMostCountCharacters)
{
    EXPECT_EQ(xbase::CopyLeft("USA_rates.csv", 3), "USA");
    // A count past the end takes what there is, without padding.
    EXPECT_EQ(xbase::CopyLeft("US", 3), "US");
    EXPECT_EQ(xbase::CopyLeft("", 3), "");
    EXPECT_EQ(xbase::CopyLeft("abc", 0), "");
}

// Calls that return a status give non-zero for a null handle, and calls that return a value give
// zero, false, null or empty. Callers can therefore pass on the result of a failed mOpen() and
// still see the failure in the next status.
TEST(XbaseNullTest, NullHandlesDoNothingAndSayNo)
{
    EXPECT_NE(xbase::d4seek(nullptr, "x"), 0);
    EXPECT_FALSE(xbase::d4seeksByField(nullptr, "KEY"));
    EXPECT_EQ(xbase::d4recCount(nullptr), 0);
    EXPECT_TRUE(xbase::d4record(nullptr).empty());
    EXPECT_NE(xbase::d4appendBlank(nullptr), 0);
    EXPECT_NE(xbase::d4top(nullptr), 0);
    EXPECT_NE(xbase::d4skip(nullptr, 1), 0);
    EXPECT_NE(xbase::d4close(nullptr), 0);
    EXPECT_NE(xbase::replace(nullptr, "KEY", "x"), 0);
    EXPECT_NE(xbase::ireplace(nullptr, "ZONE", 1), 0);
    EXPECT_NE(xbase::treplace(nullptr, "LB", true), 0);
    EXPECT_NE(xbase::dreplace(nullptr, "PKG", 1.0), 0);
    EXPECT_EQ(xbase::dfetch(nullptr, "PKG"), 0.0);
    EXPECT_TRUE(xbase::missingFieldWrites(nullptr).empty());
    EXPECT_TRUE(xbase::lastError(nullptr).empty());
    EXPECT_EQ(xbase::mOpen(nullptr, "x", ""), nullptr);
    EXPECT_NE(xbase::CreateIndex(nullptr, "x", nullptr), 0);
    EXPECT_NE(xbase::CheckForTag(nullptr, "x", nullptr), 0);
    EXPECT_NE(xbase::CloseData(nullptr), 0);
}

// Gives each test its own handle besides the folder of the base class. A test that closes m_code
// itself must put a new handle there, because TearDown() closes whatever it holds.
class XbaseTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_code = xbase::code4init();
    }
    void TearDown() override
    {
        // Tables are closed before the base class tears down, the reverse of the order in SetUp().
        if (m_code) xbase::CloseData(m_code);
        TempFolderTest::TearDown();
    }
    // Tables are named without their extension; the library adds it, as the errors naming
    // missing.dbf show.
    std::string base(const std::string& name) const { return path(name); }
    xbase::CODE4* m_code = nullptr;
};

TEST_F(XbaseTest, FailedOpenGivesNullAndTheReason)
{
    EXPECT_EQ(xbase::mOpen(m_code, base("missing"), ""), nullptr);
    EXPECT_NE(xbase::lastError(m_code).find("missing.dbf"), std::string::npos)
        << xbase::lastError(m_code);

    copyFixture("keyed", false);
    // A tag asked for that the table lacks: every seek would miss, so no handle.
    EXPECT_EQ(xbase::mOpen(m_code, base("keyed"), "nosuch"), nullptr);
    // The tag was asked for in lower case, but the message names it in upper case.
    EXPECT_NE(xbase::lastError(m_code).find("NOSUCH"), std::string::npos)
        << xbase::lastError(m_code);
}

TEST_F(XbaseTest, VerifyIndexTellsSoundDamagedAndUnreadableApart)
{
    copyFixture("keyed");
    copyFixture("template");
    EXPECT_EQ(xbase::VerifyIndex(m_code, base("keyed")), xbase::r4success);
    EXPECT_EQ(xbase::VerifyIndex(m_code, base("template")), xbase::r4success);  // nothing to verify

    std::string index = readFile(path("keyed.cdx"));
    // The last level holds the leaves, and the first of them is taken. Its number serves both as
    // the byte offset to damage and as the node number expected in the message.
    const uint32_t leaf = vessa::testing::tagPages(index, "KEY").levels.back().at(0);
    // Only the count field of this one leaf changes, so the tag's other pages stay as they were
    // and the problem must be reported at this node.
    tables::putU16(vessa::testing::bytesAt(index, leaf + tables::cdx::kNodeCount), 0);
    writeFile(path("keyed.cdx"), index);
    EXPECT_EQ(xbase::VerifyIndex(m_code, base("keyed")), xbase::r4indexDamaged);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the text.
    EXPECT_EQ(xbase::lastError(m_code).rfind("tag KEY: node " + std::to_string(leaf) + ": ", 0), 0u)
        << xbase::lastError(m_code);

    // A table that cannot be found is an error, not damage, so callers can tell a wrong path from
    // a broken index.
    EXPECT_EQ(xbase::VerifyIndex(m_code, base("missing")), xbase::r4error);
    EXPECT_NE(xbase::lastError(m_code).find("missing.dbf"), std::string::npos)
        << xbase::lastError(m_code);
    EXPECT_EQ(readFile(path("keyed.cdx")), index);  // verifying writes nothing
}

TEST_F(XbaseTest, VerifyIndexRefusesADamagedTableFile)
{
    copyFixture("keyed");
    const std::string sound = readFile(path("keyed.dbf"));
    // Record 2's ZONE (N 3 at byte 22 of a 279-byte record after a 1218-byte header).
    std::string table = sound;
    // Record 1 starts at 1218 and record 2 at 1497, so this is byte 1519 of the file. A letter
    // there cannot be part of a number.
    table[1218 + 279 + 22] = 'x';
    writeFile(path("keyed.dbf"), table);
    EXPECT_EQ(xbase::VerifyIndex(m_code, base("keyed")), xbase::r4tableDamaged);
    EXPECT_EQ(xbase::lastError(m_code).rfind("table: record 2: field ZONE ", 0), 0u)
        << xbase::lastError(m_code);
    EXPECT_EQ(readFile(path("keyed.dbf")), table);

    // A header the table cannot be opened with: its problems, not just the refusal.
    table = sound;
    // This is the low byte of a little-endian 16-bit length. 279 is 1 * 256 + 23, so writing 20
    // makes it 276: every record is taken as 3 bytes shorter, and bytes are left over after the
    // last one.
    table[10] = 20;  // the record length
    writeFile(path("keyed.dbf"), table);
    EXPECT_EQ(xbase::VerifyIndex(m_code, base("keyed")), xbase::r4tableDamaged);
    EXPECT_EQ(xbase::lastError(m_code).rfind("table: cannot be opened: ", 0), 0u)
        << xbase::lastError(m_code);
    EXPECT_NE(xbase::lastError(m_code).find("after the last record"), std::string::npos)
        << xbase::lastError(m_code);
}

TEST_F(XbaseTest, WalkVisitsEveryRecordOnceAndStoresChanges)
{
    copyFixture("multitag", false);
    xbase::DATA4* data = xbase::mOpen(m_code, base("multitag"), "");
    ASSERT_NE(data, nullptr);
    // Opened with an empty tag name, the table has no order to seek in, so the seek fails even for
    // a well-formed key.
    EXPECT_NE(xbase::d4seek(data, "USA96T 5119"), 0);  // no tag chosen
    int visited = 0;
    // d4top() and d4skip() return 0 while there is a record to stand on, so one status drives the
    // loop and an empty table never enters it.
    for (int rc = xbase::d4top(data); rc == 0; rc = xbase::d4skip(data, 1)) {
        ++visited;
        EXPECT_EQ(xbase::dreplace(data, "KOV_SGL", 0.0), 0);
        EXPECT_EQ(xbase::dreplace(data, "LUN_SGL", xbase::dfetch(data, "LUN_MTL")), 0);
        // The status is ignored on purpose: writes to a field the table lacks are counted by name,
        // one for each of the 390 records, and checked after the loop.
        xbase::dreplace(data, "NO_SUCH", 1.0);
    }
    EXPECT_EQ(visited, 390);
    EXPECT_EQ(xbase::missingFieldWrites(data).at("NO_SUCH"), 390);
    EXPECT_EQ(xbase::d4close(data), 0);

    // Opened again so that the values come from what d4close() stored, not from the handle that
    // wrote them.
    data = xbase::mOpen(m_code, base("multitag"), "");
    ASSERT_NE(data, nullptr);
    for (int rc = xbase::d4top(data); rc == 0; rc = xbase::d4skip(data, 1)) {
        EXPECT_EQ(xbase::dfetch(data, "KOV_SGL"), 0.0);
        EXPECT_EQ(xbase::dfetch(data, "LUN_SGL"), xbase::dfetch(data, "LUN_MTL"));
    }
    // The loop has already run off the end; skipping further still answers end of file.
    EXPECT_EQ(xbase::d4skip(data, 1), xbase::r4eof);
}

TEST_F(XbaseTest, EmptyTableTopIsNonZero)
{
    copyFixture("template", false);
    xbase::DATA4* data = xbase::mOpen(m_code, base("template"), "");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(xbase::d4top(data), xbase::r4eof);
    // With no record to stand on, a write is refused even though the field exists.
    EXPECT_NE(xbase::dreplace(data, "KOV_SGL", 0.0), 0);
}

TEST_F(XbaseTest, CloseDataClosesEveryTableStillOpen)
{
    copyFixture("keyed", false);
    xbase::DATA4* data = xbase::mOpen(m_code, base("keyed"), "");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(xbase::d4top(data), 0);
    // No d4close() follows, so the table is still open, with a change made, when CloseData() is
    // called.
    ASSERT_EQ(xbase::replace(data, "COUNTRY", "XYZ"), 0);
    EXPECT_EQ(xbase::CloseData(m_code), 0);
    m_code = xbase::code4init();
    // The lock is gone and the change was stored.
    data = xbase::mOpen(m_code, base("keyed"), "");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(xbase::d4top(data), 0);
    const double zone = xbase::dfetch(data, "ZONE");
    EXPECT_EQ(xbase::ireplace(data, "ZONE", 1234), xbase::r4tooWide);  // too wide for N 3
    EXPECT_EQ(xbase::dfetch(data, "ZONE"), zone);                      // kept, not starred
    // The refused write is counted under its field, so a caller can find out later which columns
    // were too narrow.
    EXPECT_EQ(xbase::overflowWrites(data).at("ZONE"), 1);
    // 1234 needs four characters and the field has three; 999 is the largest whole number that
    // fits. Asking does not need a write.
    EXPECT_FALSE(xbase::numberFits(data, "ZONE", 1234));
    EXPECT_TRUE(xbase::numberFits(data, "ZONE", 999));
    EXPECT_EQ(xbase::replace(data, "NO_SUCH", "x"), xbase::r4noField);
    EXPECT_EQ(xbase::fieldWidth(data, "ZONE"), 3);
}

// Without waiting for the disk the writes are the same: indexes made and
// changes stored are there for the next opener.
TEST_F(XbaseTest, ChangesMadeWithoutSyncAreStoredAlike)
{
    copyFixture("template", false);
    // Set before the index is made and the table opened, so both work under this mode.
    xbase::code4syncMode(m_code, tables::SyncMode::None);
    // CreateIndex() gets no count, so the second, zeroed entry marks the end of the list. Without
    // it the call would read past the array.
    xbase::TAG4INFO tags[2] = {};
    tags[0].name = "KEY";
    tags[0].expression = "KEY";
    ASSERT_EQ(xbase::CreateIndex(m_code, base("template"), tags), 0) << xbase::lastError(m_code);
    xbase::DATA4* data = xbase::mOpen(m_code, base("template"), "key");
    ASSERT_NE(data, nullptr) << xbase::lastError(m_code);
    ASSERT_EQ(xbase::d4appendBlank(data), 0);
    // The key is written after the index was made on an empty table, so the seek below succeeds
    // only if the write also updated the index.
    ASSERT_EQ(xbase::replace(data, "KEY", "USA96T 5119"), 0);
    ASSERT_EQ(xbase::ireplace(data, "ZONE", 5), 0);
    EXPECT_EQ(xbase::d4close(data), 0);

    // A second handle, used once the first has closed the table, stands for the next opener.
    xbase::CODE4* other = xbase::code4init();
    data = xbase::mOpen(other, base("template"), "key");
    ASSERT_NE(data, nullptr) << xbase::lastError(other);
    EXPECT_EQ(xbase::d4seek(data, "USA96T 5119"), 0);
    EXPECT_EQ(xbase::dfetch(data, "ZONE"), 5.0);
    EXPECT_EQ(xbase::CloseData(other), 0);
}

TEST_F(XbaseTest, FileCopyCopiesByteForByteAndNeverLeavesAHalfCopy)
{
    const std::string source = fixture("keyed.dbf").string();
    EXPECT_EQ(xbase::FileCopy(source, path("vessa.dbf")), 0);
    EXPECT_EQ(readFile(path("vessa.dbf")), readFile(source));

    // Three ways to fail: no source, no folder for the target, and a folder as the source.
    EXPECT_NE(xbase::FileCopy(path("absent.dbf"), path("other.dbf")), 0);
    EXPECT_NE(xbase::FileCopy(source, path("no_folder/vessa.dbf")), 0);
    EXPECT_NE(xbase::FileCopy(m_dir.string(), path("folder.dbf")), 0);
    // A file already there is never replaced.
    writeFile(path("theirs.dbf"), "theirs");
    EXPECT_EQ(xbase::FileCopy(source, path("theirs.dbf")), xbase::r4exists);
    EXPECT_EQ(readFile(path("theirs.dbf")), "theirs");
    // Every entry is counted whatever its name, so a leftover of the failed copies in this folder
    // would show.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
    EXPECT_EQ(files, 2u);  // vessa.dbf and theirs.dbf: no temporary or partial file left
}

}  // namespace
