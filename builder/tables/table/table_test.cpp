// SPDX-License-Identifier: MIT
#include "tables/table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "dbf/dbf_format.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

// Every record of every sample table reads back as its CSV dump says.
TEST_F(TableTest, SampleTablesMatchTheirCsvDumps)
{
    for (const char* base : {"keyed", "multitag", "empty", "template"}) {
        SCOPED_TRACE(base);
        auto table = openTable(copyFixture(base, false));
        ASSERT_TRUE(table);
        const auto rows = readCsv(fixture(std::string(base) + ".csv").string());
        ASSERT_FALSE(rows.empty());
        const auto& header = rows[0];
        // The dump has one column more than the table has fields: its first column is the deletion
        // mark.
        ASSERT_EQ(header.size(), table->layout().fields().size() + 1);
        ASSERT_EQ(table->recordCount(), rows.size() - 1);
        // This result is carried through the loop: first it holds the answer of top, then that of
        // each skip, and it is checked before the record is read.
        Result<bool> at = table->top();
        ASSERT_TRUE(at.ok());
        EXPECT_EQ(at.value(), rows.size() > 1);
        for (size_t r = 1; r < rows.size(); ++r) {
            ASSERT_TRUE(at.ok() && at.value()) << "record " << r;
            // No tag is chosen, so records come in physical order and the row index equals the
            // record number; row 0 is the header.
            ASSERT_EQ(table->recno(), r);
            const auto& row = rows[r];
            EXPECT_EQ(table->isDeleted(), row[0] == "T") << "record " << r;
            for (size_t f = 1; f < header.size(); ++f) {
                // Column 0 is the deletion mark, so column f belongs to field f - 1.
                const FieldInfo& field = table->layout().fields()[f - 1];
                ASSERT_EQ(field.name, header[f]);
                // Right-aligned values keep their leading blanks in text(), while the dump has
                // them without. Only the front is trimmed, so trailing blanks would still show up
                // as a difference.
                std::string_view stored = table->text(field.name);
                while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
                EXPECT_EQ(stored, row[f]) << "record " << r << " field " << field.name;
                // Blank numbers are left out because std::stod throws on an empty string.
                if (field.type == 'N' && !row[f].empty()) {
                    EXPECT_DOUBLE_EQ(table->number(field.name), std::stod(row[f])) << field.name;
                }
                if (field.type == 'L') {
                    EXPECT_EQ(table->logical(field.name), row[f] == "T");
                }
            }
            at = table->skip(1);
        }
        // Skipping past the last record is not an error: the status stays ok and the value turns
        // false.
        ASSERT_TRUE(at.ok());
        EXPECT_FALSE(at.value());
        EXPECT_TRUE(table->close().isOk());
    }
}

TEST_F(TableTest, EmptyTableHasNoTopRecord)
{
    auto table = openTable(copyFixture("template", false));
    ASSERT_TRUE(table);
    Result<bool> top = table->top();
    ASSERT_TRUE(top.ok());
    EXPECT_FALSE(top.value());
    EXPECT_FALSE(table->hasRecord());
    // A write with nowhere to go changes nothing and is counted.
    EXPECT_FALSE(table->setNumber("KOV_SGL", 1.0).isOk());
    // The count is kept under this fixed name, not under the name of the field that was written.
    EXPECT_EQ(table->missingFieldWrites().at("(no record)"), 1);
    EXPECT_TRUE(table->close().isOk());
    EXPECT_EQ(readFile(path("template.dbf")), readFile(fixture("template.dbf")));
}

TEST_F(TableTest, AppendedRecordsPersistWithTheirFields)
{
    {
        auto table = newTable(path("t.dbf"), smallFields());
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->appendBlank().isOk());
        EXPECT_TRUE(table->setText("key", "ABC").isOk());
        // Field names are found whatever their case: "key" and "Amt" reach the same fields as
        // "KEY" and "AMT" below.
        EXPECT_TRUE(table->setNumber("Amt", 12.5).isOk());
        EXPECT_TRUE(table->setLogical("OK", true).isOk());
        EXPECT_TRUE(table->setDate("DT", 2024, 2, 29).isOk());
        ASSERT_TRUE(table->appendBlank().isOk());  // stores record 1
        EXPECT_TRUE(table->setText("KEY", "B").isOk());
        EXPECT_TRUE(table->setNumber("AMT", -0.5).isOk());
        ASSERT_TRUE(table->appendBlank().isOk());
        EXPECT_TRUE(table->setText("KEY", "ABD").isOk());
        EXPECT_TRUE(table->setLogical("OK", false).isOk());
        EXPECT_TRUE(table->setDate("DT", 2000, 1, 1).isOk());
        EXPECT_TRUE(table->setDeleted(true).isOk());
        EXPECT_TRUE(table->close().isOk());  // stores record 3
    }
    // The records are byte for byte what the other engine wrote for the same values.
    const std::string bytes = readFile(path("t.dbf"));
    // A 162-byte header, three records of 29 bytes and one end byte make 250 bytes.
    ASSERT_EQ(bytes.size(), 162u + 3 * 29 + 1);
    // Each record starts with its deletion flag, a blank or '*'. Then come 13 bytes of KEY, 6 of
    // AMT, 1 of OK and 8 of DT, 29 in all, so the records start at 162, 191 and 220.
    EXPECT_EQ(bytes.substr(162, 29), " ABC           12.50T20240229");
    EXPECT_EQ(bytes.substr(191, 29), " B             -0.50         ");
    EXPECT_EQ(bytes.substr(220, 29), "*ABD                F20000101");
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes[4], 3);
    // Where char is signed, 162 is stored as a negative value, so the expected number needs the
    // same conversion.
    EXPECT_EQ(bytes[8], char(162));
    EXPECT_EQ(bytes[10], 29);
    EXPECT_EQ(bytes[28], 0);  // no index
    EXPECT_FALSE(fs::exists(path("t.dbf-journal")));

    auto table = openTable(path("t.dbf"));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->go(1).value());
    EXPECT_EQ(table->text("KEY"), "ABC");
    EXPECT_EQ(table->number("AMT"), 12.5);
    EXPECT_TRUE(table->logical("OK"));
    ASSERT_TRUE(table->go(2).value());
    EXPECT_EQ(table->number("AMT"), -0.5);
    EXPECT_FALSE(table->logical("OK"));  // blank reads as false
    EXPECT_EQ(table->text("DT"), "");
    ASSERT_TRUE(table->go(3).value());
    EXPECT_TRUE(table->isDeleted());
}

// The same value written to several records and fields lands on each in its
// own field's form; a value equal to the last but for its sign is formatted anew.
TEST_F(TableTest, RepeatedNumbersAreStoredInEachFieldsOwnForm)
{
    const std::vector<FieldInfo> fields = {
        {"A", 'N', 0, 4, 0}, {"B", 'N', 0, 6, 1}, {"C", 'N', 0, 20, 2}};
    {
        auto table = newTable(path("t.dbf"), fields);
        ASSERT_TRUE(table);
        // Each value but the zeros comes twice in a row to exercise the repeated write. 0.0 and
        // -0.0 compare equal, so == alone cannot tell them apart, and both must be stored without
        // a minus sign.
        for (double value : {96.0, 96.0, -1.5, -1.5, 0.0, -0.0}) {
            ASSERT_TRUE(table->appendBlank().isOk());
            EXPECT_TRUE(table->setNumber("A", value).isOk());
            EXPECT_TRUE(table->setNumber("B", value).isOk());
            EXPECT_TRUE(table->setNumber("C", value).isOk());
        }
        EXPECT_TRUE(table->close().isOk());
    }
    const std::string bytes = readFile(path("t.dbf"));
    // The length is stored low byte first. The casts to uint8_t keep a byte of 128 or more from
    // being sign-extended and spoiling the sum.
    const size_t first = uint8_t(bytes[8]) | size_t(uint8_t(bytes[9])) << 8;  // header length
    const std::string pad(15, ' ');
    // The fields are 4, 6 and 20 wide, so each row has 30 characters: 96 becomes "  96", "  96.0"
    // and 15 blanks with "96.00". In A, which has no decimals, -1.5 is rounded to -2.
    const std::string expected[] = {
        "  96  96.0" + pad + "96.00", "  96  96.0" + pad + "96.00", "  -2  -1.5" + pad + "-1.50",
        "  -2  -1.5" + pad + "-1.50", "   0   0.0" + pad + " 0.00", "   0   0.0" + pad + " 0.00",
    };
    for (size_t r = 0; r < std::size(expected); ++r) {
        // A record is 31 bytes, its deletion flag and 30 bytes of fields; the + 1 steps over the
        // flag.
        EXPECT_EQ(bytes.substr(first + r * 31 + 1, 30), expected[r]) << "record " << r + 1;
    }
}

// Whole numbers take a writer of their own; every field type must end up
// holding what the same value written as a double gives.
TEST_F(TableTest, WholeNumbersAreStoredAsTheirDoublesAre)
{
    const std::vector<FieldInfo> fields = {
        {"N0", 'N', 0, 5, 0}, {"N2", 'N', 0, 8, 2}, {"TXT", 'C', 0, 6, 0}, {"OK", 'L', 0, 1, 0}};
    {
        auto table = newTable(path("t.dbf"), fields);
        ASSERT_TRUE(table);
        for (int64_t value : {int64_t(0), int64_t(-7), int64_t(42), int64_t(123456)}) {
            // Each value fills two neighbouring records, first through setInteger and then through
            // setNumber, so the two can be held against one expected row.
            for (bool whole : {true, false}) {
                ASSERT_TRUE(table->appendBlank().isOk());
                for (const char* name : {"N0", "N2", "TXT", "OK"}) {
                    // 123456 needs 6 characters in N0, which has 5, and 9 as "123456.00" in N2,
                    // which has 8. TXT holds its 6 digits exactly, and OK only needs to know that
                    // it is not zero.
                    const bool fits =
                        value != 123456 || std::string(name) == "TXT" || std::string(name) == "OK";
                    const Status written = whole ? table->setInteger(name, value)
                                                 : table->setNumber(name, double(value));
                    EXPECT_EQ(written.isOk(), fits) << name << " " << value;
                }
            }
        }
        // One refusal comes from the integer write and one from the double write.
        EXPECT_EQ(table->overflowWrites().at("N0"), 2);
        EXPECT_EQ(table->overflowWrites().at("N2"), 2);
        EXPECT_TRUE(table->close().isOk());
    }
    const std::string bytes = readFile(path("t.dbf"));
    const size_t first = uint8_t(bytes[8]) | size_t(uint8_t(bytes[9])) << 8;  // header length
    // The deletion flag and the widths of the four fields, 21 bytes together.
    const size_t length = 1 + 5 + 8 + 6 + 1;
    // Past 2^53 neighbours share a double, yet each is stored as itself.
    {
        auto table = newTable(path("big.dbf"), {{"BIG", 'N', 0, 16, 0}});
        ASSERT_TRUE(table);
        // 2^53 + 1 is 9007199254740993, which as a double would round to 9007199254740992. Both
        // have 16 digits and just fill the field, so a detour through double would show in the
        // last digit.
        for (int64_t value : {int64_t(1) << 53, (int64_t(1) << 53) + 1}) {
            ASSERT_TRUE(table->appendBlank().isOk());
            EXPECT_TRUE(table->setInteger("BIG", value).isOk());
            EXPECT_EQ(table->text("BIG"), std::to_string(value));
        }
    }
    const std::string expected[] = {"    0    0.000     F", "   -7   -7.00-7    T",
                                    "   42   42.0042    T",
                                    "             123456T"};  // too wide: left blank
    // Records 2k and 2k + 1, counted from 0, hold the same value, so r / 2 picks their common row.
    for (size_t r = 0; r < 8; ++r) {
        EXPECT_EQ(bytes.substr(first + r * length + 1, length - 1), expected[r / 2])
            << "record " << r + 1;
    }
}

TEST_F(TableTest, ChangesPersistWhenAnotherRecordBecomesCurrentAndAtClose)
{
    const std::string p = copyFixture("multitag", false);
    {
        auto table = openTable(p);
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->top().value());
        EXPECT_TRUE(table->setNumber("LUN_SGL", 77.125).isOk());
        // Moving on makes the next record current, and this is where the change to the first one
        // is stored.
        ASSERT_TRUE(table->skip(1).value());
        EXPECT_TRUE(table->setNumber("LUN_SGL", 5).isOk());
        // no explicit store: the destructor closes
    }
    auto table = openTable(p);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->top().value());
    // 77.125 was rounded to the field's two decimals and right-aligned in its 8 characters.
    EXPECT_EQ(table->text("LUN_SGL"), "   77.13");
    ASSERT_TRUE(table->skip(1).value());
    EXPECT_EQ(table->number("LUN_SGL"), 5.0);
    EXPECT_EQ(table->recordCount(), 390u);
}

// A record is written back from its first changed byte to its last: fields
// far apart both arrive, and a field changed and changed back in one visit
// arrives as it was. The same when the record is reached without reading it:
// fields no tag reads (YEAR, PAK) go straight to its page, and the first field
// a tag reads (ZONE, COUNTRY) reads the record with them.
TEST_F(TableTest, EveryChangedFieldOfARecordIsStored)
{
    for (const bool lazily : {false, true}) {
        SCOPED_TRACE(lazily ? "reached lazily" : "reached and read");
        const std::string p = copyFixture("multitag");
        std::string expected;
        {
            auto table = openTable(p);
            ASSERT_TRUE(table);
            ASSERT_TRUE(table->go(2).value());
            expected = std::string(table->record());
            ASSERT_TRUE(table->go(1).value());
            ASSERT_TRUE((lazily ? table->goLazily(2) : table->go(2)).value());
            const FieldInfo& year = table->layout().fields()[2];
            const FieldInfo& pak = table->layout().fields().back();
            ASSERT_EQ(year.name, "YEAR");
            ASSERT_EQ(pak.name, "PAK");
            expected.replace(year.offset, year.width, "  97");
            expected.replace(pak.offset, pak.width, std::string(pak.width - 4, ' ') + "3.50");
            EXPECT_TRUE(table->setInteger("YEAR", 97).isOk());
            EXPECT_TRUE(table->setNumber("ZONE", 1).isOk());
            EXPECT_TRUE(table->setText("COUNTRY", "USA").isOk());
            EXPECT_TRUE(table->setNumber("PAK", 3.5).isOk());
            EXPECT_TRUE(table->setNumber("ZONE", 92).isOk());
            EXPECT_EQ(table->record(), expected);
            ASSERT_TRUE(table->top().value());
        }
        EXPECT_INDEX_OK(p);
        auto table = openTable(p);
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->go(2).value());
        EXPECT_EQ(table->record(), expected);
        table.reset();
        fs::remove(p);
        fs::remove(p.substr(0, p.size() - 4) + ".cdx");
    }
}

// A record appended whole from its fields' bytes is the record a blank one
// and the writes of the same values make, keys included; bytes of another
// length append nothing.
TEST_F(TableTest, ARecordAppendedFromItsBytesIsTheOneItsWritesMake)
{
    const std::string p = copyFixture("keyed");
    auto table = openTable(p);
    ASSERT_TRUE(table);
    const uint32_t before = table->recordCount();
    const FieldInfo& key = *table->findField("KEY");
    const FieldInfo& pounds = *table->findField("LB");
    const FieldInfo& zone = *table->findField("ZONE");
    const FieldInfo& rate = *table->findField("LUN_SGL");

    ASSERT_TRUE(table->appendBlank().isOk());
    ASSERT_TRUE(table->setText(key, "ZZZ96T 9  9").isOk());
    ASSERT_TRUE(table->setLogical(pounds, true).isOk());
    ASSERT_TRUE(table->setInteger(zone, 9).isOk());
    ASSERT_TRUE(table->setNumber(rate, 7.5, "7.5", 1).isOk());
    const std::string written(table->record());

    std::string bytes(written.size(), ' ');
    ASSERT_TRUE(table->textBytes(key, "ZZZ96T 9 10", bytes.data() + key.offset));
    ASSERT_TRUE(table->logicalBytes(pounds, true, bytes.data() + pounds.offset));
    ASSERT_TRUE(table->integerBytes(zone, 9, bytes.data() + zone.offset));
    ASSERT_TRUE(table->numberBytes(rate, 7.5, "7.5", 1, bytes.data() + rate.offset));
    ASSERT_TRUE(table->appendRecord(bytes).isOk());
    ASSERT_EQ(table->recno(), before + 2);
    // The same bytes but for the key.
    EXPECT_EQ(std::string(table->record()).replace(key.offset + 9, 2, " 9"), written);

    const Status refused = table->appendRecord(bytes + " ");
    EXPECT_TRUE(refused.isInvalidArgument()) << refused.message();
    EXPECT_EQ(table->recordCount(), before + 2);
    ASSERT_TRUE(table->close().isOk());

    auto reopened = openTable(p);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->selectTag("KEY").isOk());
    for (const char* k : {"ZZZ96T 9  9", "ZZZ96T 9 10"})
        EXPECT_TRUE(reopened->seek(k).value()) << k;
    ASSERT_TRUE(reopened->go(before + 2).value());
    EXPECT_EQ(reopened->number("LUN_SGL"), 7.5);
}

// A record reached without reading it takes writes to fields no tag reads
// in its page: another record current in between, the values are there,
// and writing them again, or the values it had, changes nothing on disk.
TEST_F(TableTest, WritesToARecordNotReadReachItsPage)
{
    const std::string p = copyFixture("keyed");
    const std::string before = readFile(p);
    {
        auto table = openTable(p);
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->go(3000).value());
        const std::string original(table->record());
        // A rate column the record holds a rate in, and its country.
        const FieldInfo* column = nullptr;
        for (const FieldInfo& field : table->layout().fields()) {
            if (field.decimals == 2 && !table->text(field).empty()) column = &field;
        }
        ASSERT_NE(column, nullptr);
        const double rate = table->number(*column);
        const std::string country(table->text("COUNTRY"));
        ASSERT_NE(country, "XYZ");
        ASSERT_TRUE(table->goLazily(3000).value());
        EXPECT_TRUE(table->setNumber(*column, 12.5).isOk());
        EXPECT_TRUE(table->setText("COUNTRY", "XYZ").isOk());
        ASSERT_TRUE(table->goLazily(7).value());
        ASSERT_TRUE(table->goLazily(3000).value());
        EXPECT_EQ(table->number(*column), 12.5);
        EXPECT_EQ(table->text("COUNTRY"), "XYZ");
        ASSERT_TRUE(table->goLazily(3000).value());
        EXPECT_TRUE(table->setNumber(*column, 12.5).isOk());
        EXPECT_TRUE(table->setNumber(*column, rate).isOk());
        EXPECT_TRUE(table->setText("COUNTRY", country).isOk());
        EXPECT_EQ(table->record(), original);
        EXPECT_TRUE(table->close().isOk());
    }
    EXPECT_EQ(readFile(p), before);
}

// Rewriting every field of a record with the value it holds changes nothing:
// the files, the header's date included, stay byte for byte as they were.
TEST_F(TableTest, RewritingTheSameValuesLeavesTheFilesAsTheyWere)
{
    const std::string p = copyFixture("keyed");
    const std::string index = p.substr(0, p.size() - 4) + ".cdx";
    const std::string before = readFile(p);
    const std::string indexBefore = readFile(index);
    {
        auto table = openTable(p);
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->selectTag("KEY").isOk());
        // The writes below repeat what this record holds, so the seek must land on exactly this
        // one.
        ASSERT_TRUE(table->seek("USA96T95 88").value());
        EXPECT_TRUE(table->setText("KEY", "USA96T95 88").isOk());
        EXPECT_TRUE(table->setText("COUNTRY", "USA").isOk());
        EXPECT_TRUE(table->setNumber("ZONE", 95).isOk());
        EXPECT_TRUE(table->setNumber("LUN_MTL", 27.15).isOk());
        // Leaving the record and closing the table are the moments at which a changed record would
        // be written, so both are gone through before the files are compared.
        ASSERT_TRUE(table->top().value());
        EXPECT_TRUE(table->close().isOk());
    }
    EXPECT_EQ(readFile(p), before);
    EXPECT_EQ(readFile(index), indexBefore);
}

// A seek reads only the index; the record is read when a field is first used.
// When that read fails (here the table was cut short behind the engine's
// back), the field reads as empty and the table stops with the read error.
TEST_F(TableTest, RecordThatCannotBeReadAfterASeekStopsTheTable)
{
    const std::string p = copyFixture("keyed");
    auto table = openTable(p);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->selectTag("KEY").isOk());
    // Cut only after the table is open and its tag chosen, since opening needs the intact file.
    // Only the table file is emptied; the index keeps its entries.
    ASSERT_EQ(::truncate(p.c_str(), 0), 0);

    // The last record, far past the pages read at open.
    Result<bool> found = table->seek("CAN96T 6109");
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found.value());
    EXPECT_EQ(table->recno(), 3002u);
    // This first use of a field sets off the read that fails. number() can return only a value, so
    // it gives 0, and the error shows in the statuses of the calls that follow.
    EXPECT_EQ(table->number("ZONE"), 0.0);
    EXPECT_TRUE(table->record().empty());
    EXPECT_TRUE(table->setNumber("ZONE", 5).isIoError());
    // The failure sticks: later moves answer with the same kind of error, and close does not
    // succeed either.
    EXPECT_TRUE(table->go(3001).status().isIoError());
    EXPECT_FALSE(table->close().isOk());
}

TEST_F(TableTest, WritesToMissingFieldsAreCountedAndHarmless)
{
    const std::string p = copyFixture("keyed", false);
    const std::string before = readFile(p);
    {
        auto table = openTable(p);
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->top().value());
        EXPECT_TRUE(table->setNumber("NOPE", 1.0).isNotFound());
        EXPECT_TRUE(table->setText("nope", "x").isNotFound());
        EXPECT_TRUE(table->setLogical("OTHER", true).isNotFound());
        EXPECT_EQ(table->number("NOPE"), 0.0);
        // "NOPE" and "nope" are counted together under the upper-case name. The read in between is
        // not counted, or this would be 3.
        EXPECT_EQ(table->missingFieldWrites().at("NOPE"), 2);
        EXPECT_EQ(table->missingFieldWrites().at("OTHER"), 1);
        EXPECT_TRUE(table->close().isOk());
    }
    EXPECT_EQ(readFile(p), before);
}

// Writes through a field found once store what the same writes by name
// store, with the same answers and counts, with and without a current record;
// a field of another table is refused. So do numbers given with the text they
// were read from, whether or not it is the field's form of them.
TEST_F(TableTest, WritesByFoundFieldMatchWritesByName)
{
    struct Write {
        const char* field;
        char kind;  // t text, n number, r number read from text, i integer, l logical
        std::string text;
        double value;
    };
    const Write writes[] = {
        {"KEY", 't', "ABC", 0},       {"KEY", 'n', "", 12.5},
        {"KEY", 'i', "", -7},         {"KEY", 'l', "", 1},
        {"AMT", 'n', "", 13.09},      {"AMT", 'n', "", 1000.0},
        {"AMT", 'i', "", 42},         {"AMT", 'i', "", 1000},
        {"AMT", 't', " 3.5", 0},      {"AMT", 'l', "", 1},
        {"OK", 'l', "", 0},           {"OK", 't', "Y", 0},
        {"OK", 'n', "", 2},           {"OK", 'i', "", 0},
        {"DT", 't', "20240229", 0},   {"DT", 'n', "", 1},
        {"DT", 'l', "", 1},           {"AMT", 'n', "", -0.5},
        {"AMT", 'r', "13.09", 13.09}, {"AMT", 'r', "1000.00", 1000.0},
        {"AMT", 'r', "2.5", 2.5},     {"KEY", 'r', "12.50", 12.5},
        {"OK", 'r', "1.00", 1},       {"DT", 'r', "1.00", 1},
    };
    auto byName = newTable(path("a.dbf"), smallFields());
    auto byField = newTable(path("b.dbf"), smallFields());
    ASSERT_TRUE(byName && byField);
    auto write = [](Table& table, const Write& w, bool found) {
        const FieldInfo* field = table.findField(w.field);
        EXPECT_NE(field, nullptr) << w.field;
        if (field == nullptr) return Status::notFound(w.field);
        switch (w.kind) {
            case 't':
                return found ? table.setText(*field, w.text) : table.setText(w.field, w.text);
            case 'n':
                return found ? table.setNumber(*field, w.value) : table.setNumber(w.field, w.value);
            case 'r':
                return found ? table.setNumber(*field, w.value, w.text)
                             : table.setNumber(w.field, w.value);
            case 'i':
                return found ? table.setInteger(*field, int64_t(w.value))
                             : table.setInteger(w.field, int64_t(w.value));
            default:
                return found ? table.setLogical(*field, w.value != 0)
                             : table.setLogical(w.field, w.value != 0);
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {  // the first pass has no current record
            ASSERT_TRUE(byName->appendBlank().isOk());
            ASSERT_TRUE(byField->appendBlank().isOk());
        }
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(w.field) + " " + w.kind + " pass " + std::to_string(pass));
            const Status named = write(*byName, w, false);
            const Status found = write(*byField, w, true);
            EXPECT_EQ(named.code(), found.code()) << named.message() << " / " << found.message();
            EXPECT_EQ(byName->record(), byField->record());
        }
    }
    EXPECT_EQ(byName->missingFieldWrites(), byField->missingFieldWrites());
    EXPECT_EQ(byName->overflowWrites(), byField->overflowWrites());
    EXPECT_EQ(byField->missingFieldWrites().at("(no record)"), long(std::size(writes)));
    EXPECT_EQ(byField->overflowWrites().at("AMT"), 3);

    const std::string before(byField->record());
    EXPECT_TRUE(byField->setNumber(*byName->findField("AMT"), 1.0).isInvalidArgument());
    EXPECT_EQ(byField->record(), before);
    EXPECT_EQ(byField->findField("NOPE"), nullptr);
}

// Many numbers written into one field in one call store what going to each
// record and writing it stores: into a field no tag reads and into one a tag
// reads, records repeated, texts in the field's form or not, values too wide
// refused and counted. The files end byte for byte the same.
TEST_F(TableTest, NumbersWrittenAllAtOnceAreStoredAsOneByOne)
{
    const std::vector<NumberWrite> writes = {
        {7, 12.5, "12.50"}, {3, 1.25, "1.25"}, {7, 99.5, "99.5"}, {390, 7, "7"},
        {1, 1e12, "1e12"},  {3, 0.05, "0.05"}, {200, 12.5, ""},   {390, 3.5, "3.50"}};
    for (const char* field : {"LUN_MTL", "ZONE"}) {
        SCOPED_TRACE(field);
        const std::string one = copyFixture("multitag");
        const std::string all = path("all.dbf");
        fs::copy_file(one, all);
        fs::copy_file(one.substr(0, one.size() - 4) + ".cdx", path("all.cdx"));
        {
            auto byOne = openTable(one);
            auto byAll = openTable(all);
            ASSERT_TRUE(byOne && byAll);
            std::vector<size_t> refusedOneByOne;
            for (size_t i = 0; i < writes.size(); ++i) {
                ASSERT_TRUE(byOne->goLazily(writes[i].recno).value());
                const Status written =
                    byOne->setNumber(*byOne->findField(field), writes[i].value, writes[i].text);
                if (written.isOutOfRange()) refusedOneByOne.push_back(i);
                EXPECT_TRUE(written.isOk() || written.isOutOfRange()) << written.message();
            }
            EXPECT_FALSE(refusedOneByOne.empty());  // 1e12 fits neither field
            std::vector<size_t> tooWide;
            EXPECT_TRUE(
                byAll->setNumbers(*byAll->findField(field), writes.data(), writes.size(), tooWide)
                    .isOk());
            EXPECT_EQ(tooWide, refusedOneByOne);
            EXPECT_EQ(byAll->recno(), byOne->recno());
            EXPECT_EQ(byAll->overflowWrites(), byOne->overflowWrites());
            EXPECT_TRUE(byOne->close().isOk());
            EXPECT_TRUE(byAll->close().isOk());
        }
        EXPECT_EQ(readFile(all), readFile(one));
        EXPECT_EQ(readFile(path("all.cdx")), readFile(one.substr(0, one.size() - 4) + ".cdx"));
        EXPECT_INDEX_OK(all);
        std::vector<size_t> none;
        auto table = openTable(all);
        ASSERT_TRUE(table);
        const NumberWrite past{391, 1, "1"};
        EXPECT_TRUE(
            table->setNumbers(*table->findField(field), &past, 1, none).isInvalidArgument());
        table.reset();
        fs::remove(all);
        fs::remove(path("all.cdx"));
        fs::remove(one);
        fs::remove(one.substr(0, one.size() - 4) + ".cdx");
    }
}

// Visited one after another, the records are handed over as a walk that
// makes each current reads them, the current record's own change among
// them; a visit that answers false ends the walk there.
TEST_F(TableTest, VisitingTheRecordsHandsEachOverAsStored)
{
    auto table = openTable(copyFixture("keyed"));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->go(5).value());
    ASSERT_TRUE(table->setText("COUNTRY", "XYZ").isOk());
    std::vector<std::string> walked;
    for (uint32_t r = 1; r <= table->recordCount(); ++r) {
        ASSERT_TRUE(table->go(r).value());
        walked.emplace_back(table->record());
    }
    ASSERT_TRUE(table->go(5).value());
    std::vector<std::string> visited;
    EXPECT_TRUE(table
                    ->visitRecords([&](uint32_t recno, std::string_view record) {
                        EXPECT_EQ(recno, visited.size() + 1);
                        visited.emplace_back(record);
                        return true;
                    })
                    .isOk());
    EXPECT_EQ(visited, walked);
    EXPECT_EQ(table->recno(), 5u);
    uint32_t last = 0;
    EXPECT_TRUE(table
                    ->visitRecords([&](uint32_t recno, std::string_view) {
                        last = recno;
                        return recno < 10;
                    })
                    .isOk());
    EXPECT_EQ(last, 10u);
}

// The bytes a value would take in a field are the bytes its write stores,
// and none for a value the field would not store.
TEST_F(TableTest, TheBytesOfAValueAreWhatItsWriteStores)
{
    auto table = newTable(path("t.dbf"), smallFields());
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->appendBlank().isOk());
    const FieldInfo& key = *table->findField("KEY");
    const FieldInfo& amount = *table->findField("AMT");
    const FieldInfo& ok = *table->findField("OK");
    char bytes[16];
    ASSERT_TRUE(table->textBytes(key, "ABC", bytes));
    ASSERT_TRUE(table->setText(key, "ABC").isOk());
    EXPECT_EQ(std::string_view(bytes, key.width), table->record().substr(key.offset, key.width));
    ASSERT_TRUE(table->integerBytes(amount, 42, bytes));
    ASSERT_TRUE(table->setInteger(amount, 42).isOk());
    EXPECT_EQ(std::string_view(bytes, amount.width),
              table->record().substr(amount.offset, amount.width));
    ASSERT_TRUE(table->logicalBytes(ok, true, bytes));
    ASSERT_TRUE(table->setLogical(ok, true).isOk());
    EXPECT_EQ(bytes[0], table->record()[ok.offset]);
    EXPECT_FALSE(table->integerBytes(amount, 1000, bytes));  // N(6,2) holds no 1000.00
    EXPECT_FALSE(table->logicalBytes(*table->findField("DT"), true, bytes));
}

TEST_F(TableTest, NumbersTooWideAreNotStoredAndCounted)
{
    auto table = newTable(path("t.dbf"), smallFields());
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->appendBlank().isOk());
    ASSERT_TRUE(table->setNumber("AMT", 13.09).isOk());
    EXPECT_TRUE(table->setNumber("AMT", 1000.0).isOutOfRange());
    EXPECT_TRUE(table->setInteger("AMT", 1000).isOutOfRange());
    EXPECT_EQ(table->number("AMT"), 13.09);  // the old value stays
    EXPECT_EQ(table->overflowWrites().at("AMT"), 2);
    EXPECT_FALSE(table->numberFits("AMT", 1000.0));
    // 999.99 is the largest value that fits: it fills all 6 characters, while "1000.00" would need
    // 7.
    EXPECT_TRUE(table->setNumber("AMT", 999.99).isOk());
    EXPECT_EQ(table->number("AMT"), 999.99);
}

}  // namespace
