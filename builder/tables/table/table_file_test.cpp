// SPDX-License-Identifier: MIT
// A table's lock against other openers, and table files of other makers and
// of damage: refused clearly, or read as their makers meant.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "dbf/dbf_format.h"
#include "tables/table.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

// Checks who may open a table and which files are accepted as one. The locking tests hold a copied
// sample open while a second opener tries, from the same process, from a forked one, or waiting
// with a time limit. The later tests feed Table::create unusable field lists, and Table::open
// damaged headers or small files built byte by byte, then compare the bytes on disk afterwards.
// Refusals are told apart by the kind of status, not merely by failure.
TEST_F(TableTest, SecondOpenerIsToldTheTableIsLocked)
{
    const std::string p = copyFixture("keyed", false);
    auto first = openTable(p);
    ASSERT_TRUE(first);
    for (bool readOnly : {false, true}) {
        TableOptions options;
        options.readOnly = readOnly;
        auto second = Table::open(p, options);
        ASSERT_FALSE(second.ok());
        EXPECT_TRUE(second.status().isLocked()) << second.status().message();
    }
    EXPECT_TRUE(first->close().isOk());
    // Readers share the table; a writer waits for all of them to go.
    TableOptions reading;
    // Works only because the first, writing opener was closed above; while it held the table,
    // readers were refused too.
    reading.readOnly = true;
    auto reader1 = Table::open(p, reading);
    auto reader2 = Table::open(p, reading);
    ASSERT_TRUE(reader1.ok());
    ASSERT_TRUE(reader2.ok());
    EXPECT_TRUE(Table::open(p).status().isLocked());
    EXPECT_FALSE(reader1.value()->appendBlank().isOk());
}

TEST_F(TableTest, SecondOpenerInAnotherProcessIsLockedOut)
{
    const std::string p = copyFixture("keyed", false);
    auto first = openTable(p);
    ASSERT_TRUE(first);
    // The child reports through its exit code, 0 only for a refusal as locked. It leaves by _exit
    // so that neither the destructor of its copy of the open table nor the test framework's exit
    // work runs a second time.
    const pid_t child = ::fork();
    if (child == 0) {
        auto second = Table::open(p);
        ::_exit(!second.ok() && second.status().isLocked() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED is asked first, since a child killed by a signal has no exit code to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(TableTest, ABusyTableIsWaitedForUpToTheLimitSayingSoOnce)
{
    const std::string p = copyFixture("keyed", false);
    std::vector<std::string> told;
    // The releasing thread polls this count rather than the vector, which is not made for reading
    // while another thread appends to it.
    std::atomic<size_t> toldCount{0};
    TableOptions waiting;
    waiting.lockWait.limit = std::chrono::milliseconds(150);
    waiting.lockWait.onWait = [&](const std::string& path) {
        told.push_back(path);
        ++toldCount;
    };

    // Held for longer than the wait: refused, after saying once that it waited.
    auto holder = openTable(p);
    ASSERT_TRUE(holder);
    auto refused = Table::open(p, waiting);
    EXPECT_TRUE(refused.status().isLocked()) << refused.status().message();
    EXPECT_EQ(told, std::vector<std::string>{p});

    // Released while the next opener waits: it gets the table.
    told.clear();
    // Without this reset the count of 1 from the refused open would let the releaser close the
    // table at once, perhaps before the next opener had to wait.
    toldCount = 0;
    // Only a ceiling: the holder closes within a few milliseconds of the waiting notice, so the
    // test does not normally take this long.
    waiting.lockWait.limit = std::chrono::seconds(30);
    std::thread releaser([&] {
        while (toldCount == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(holder->close().isOk());
    });
    auto opened = Table::open(p, waiting);
    // Joined before the checks, as the thread uses this test's locals by reference.
    releaser.join();
    EXPECT_TRUE(opened.ok()) << opened.status().message();
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(TableTest, FailedCreateLeavesNoFile)
{
    // In order: no fields, a name starting with a digit, a number 3 wide whose 2 decimals and
    // point leave no place for a digit, a memo field, two names differing only in case, and a name
    // of 12 characters.
    for (const std::vector<FieldInfo>& fields :
         std::vector<std::vector<FieldInfo>>{{},
                                             {{"1BAD", 'C', 0, 5, 0}},
                                             {{"A", 'N', 0, 3, 2}},
                                             {{"A", 'M', 0, 10, 0}},
                                             {{"A", 'C', 0, 5, 0}, {"a", 'C', 0, 5, 0}},
                                             {{"LONGERTHAN10", 'C', 0, 5, 0}}}) {
        auto table = Table::create(path("t.dbf"), fields);
        EXPECT_TRUE(table.status().isInvalidArgument()) << table.status().message();
        EXPECT_FALSE(fs::exists(path("t.dbf")));
        // The journal is checked as well, since a leftover one would meet the next case, which
        // uses the same path.
        EXPECT_FALSE(fs::exists(path("t.dbf-journal")));
    }
}

// Header damage a reader must refuse with a clear status instead of reading past the file.
TEST_F(TableTest, DamagedHeadersAreRefusedClearly)
{
    const std::string good = readFile(fixture("keyed.dbf"));
    // Header numbers are stored low byte first: 600 is 0x0258 and is written as 58 02. The string
    // is taken by value, so the good copy stays whole for the next case.
    auto patch16 = [](std::string s, size_t at, uint16_t v) {
        s[at] = char(v & 0xFF);
        s[at + 1] = char(v >> 8);
        return s;
    };
    auto patch32 = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
        return s;
    };
    struct Damage {
        const char* what;
        std::string bytes;
        bool unsupported;
    };
    std::string noTerminator = good;
    // The terminator follows the 32-byte header and 37 descriptors of 32 bytes, at 32 + 1184 =
    // 1216. The header length of 600 tried below thus ends among the descriptors.
    noTerminator[32 + 37 * 32] = 'X';
    std::string badWidth = good;
    badWidth[32 + 3 * 32 + dbf::kFieldWidthAt] = 2;  // LB, a logical, 2 wide
    std::string badName = good;
    badName[32] = '\0';
    std::string overlong = good;
    overlong[32 + 0 + dbf::kFieldWidthAt] = char(250);  // KEY runs past the record
    const Damage cases[] = {
        {"empty file", "", false},
        {"31 bytes", good.substr(0, 31), false},
        {"header cut short", good.substr(0, 500), false},
        {"records cut short", good.substr(0, good.size() - 400), false},
        {"record count too large", patch32(good, 4, 0xFFFFFFFFu), false},
        {"header length past the file", patch16(good, 8, 0xFFFF), false},
        {"header length too small", patch16(good, 8, 40), false},
        {"header length inside the descriptors", patch16(good, 8, 600), false},
        {"record length zero", patch16(good, 10, 0), false},
        {"record length below the fields", patch16(good, 10, 100), false},
        {"no descriptor terminator", noTerminator, false},
        {"logical field 2 wide", badWidth, false},
        {"field without name", badName, false},
        {"field past the record", overlong, false},
        {"unknown version", std::string(1, char(0x7F)) + good.substr(1), true},
    };
    for (const Damage& d : cases) {
        writeFile(path("bad.dbf"), d.bytes);
        auto table = Table::open(path("bad.dbf"));
        ASSERT_FALSE(table.ok()) << d.what;
        // An unknown version byte may belong to a sound file of another kind, so it must be
        // reported as unsupported and not as corruption.
        if (d.unsupported) {
            EXPECT_TRUE(table.status().isUnsupported())
                << d.what << ": " << table.status().message();
        } else {
            EXPECT_TRUE(table.status().isCorruption())
                << d.what << ": " << table.status().message();
        }
        EXPECT_NE(table.status().message().find("bad.dbf"), std::string::npos)
            << table.status().message();
        // Refusing it wrote nothing.
        EXPECT_EQ(readFile(path("bad.dbf")), d.bytes) << d.what;
    }
}

TEST_F(TableTest, MemoPointersAreKeptByteForByte)
{
    // FoxPro 2.x table with a memo field: NAME C 4, NOTE M 10.
    std::string bytes(32 + 64 + 2, '\0');
    bytes[0] = char(0xF5);
    bytes[4] = 1;
    // The header is 98 bytes, which fits the low byte of the 16-bit length; the high byte stays
    // zero.
    bytes[8] = char(bytes.size());
    // The deletion flag, NAME and NOTE: 15 bytes a record.
    bytes[10] = 1 + 4 + 10;
    std::memcpy(&bytes[32], "NAME", 4);
    bytes[32 + 11] = 'C';
    bytes[32 + 16] = 4;
    std::memcpy(&bytes[64], "NOTE", 4);
    bytes[64 + 11] = 'M';
    bytes[64 + 16] = 10;
    bytes[96] = 0x0D;
    // One live record: a blank flag, "abcd", and the memo block number right-aligned in 10
    // characters, then the end-of-file mark.
    bytes += std::string(" abcd        16") + '\x1A';
    writeFile(path("memo.dbf"), bytes);
    {
        auto table = openTable(path("memo.dbf"));
        ASSERT_TRUE(table && table->top().value());
        // The leading blanks survive, as text() trims only on the right.
        EXPECT_EQ(table->text("NOTE"), "        16");
        EXPECT_FALSE(table->setText("NOTE", "x").isOk());
        EXPECT_FALSE(table->setNumber("NOTE", 3).isOk());
        EXPECT_FALSE(table->setLogical("NOTE", true).isOk());
        EXPECT_TRUE(table->setText("NAME", "wxyz").isOk());
        EXPECT_TRUE(table->close().isOk());
    }
    const std::string after = readFile(path("memo.dbf"));
    // Byte 98 is where the header ends. Only NAME may differ: the memo pointer must come through
    // the rewritten record with its blanks.
    EXPECT_EQ(after.substr(98), std::string(" wxyz        16") + '\x1A');
    EXPECT_EQ(uint8_t(after[0]), 0xF5);
}

TEST_F(TableTest, VisualFoxProTablesUseStoredOffsetsAndTwoDigitYears)
{
    // Two fields, stored offsets, 263-byte backlink: header 32 + 64 + 1 + 263 = 360.
    std::string bytes(360, '\0');
    bytes[0] = 0x30;
    // 360 is 0x0168, so the low byte is 0x68 and the high byte 0x01.
    bytes[8] = char(360 & 0xFF);
    bytes[9] = char(360 >> 8);
    bytes[10] = 1 + 5 + 4;
    auto descriptor = [&](size_t at, const char* name, char type, uint32_t offset, uint8_t width,
                          uint8_t dec) {
        std::memcpy(&bytes[at], name, std::strlen(name));
        bytes[at + 11] = type;
        // The field's offset within the record, low byte first, in bytes 12 to 15 of the
        // descriptor. Offsets count from the deletion flag, so NAME starts at 1 and QTY at 1 + 5 =
        // 6.
        for (int i = 0; i < 4; ++i) bytes[at + 12 + i] = char(offset >> (8 * i));
        bytes[at + 16] = char(width);
        bytes[at + 17] = char(dec);
    };
    descriptor(32, "NAME", 'C', 1, 5, 0);
    descriptor(64, "QTY", 'N', 6, 4, 1);
    bytes[96] = 0x0D;
    // The record count was left zero, so the end mark comes right after the header and the
    // appended record must start at 360.
    bytes += '\x1A';
    writeFile(path("vfp.dbf"), bytes);
    {
        auto table = openTable(path("vfp.dbf"));
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->appendBlank().isOk());
        EXPECT_TRUE(table->setText("NAME", "ab").isOk());
        EXPECT_TRUE(table->setNumber("QTY", 2.25).isOk());
        EXPECT_TRUE(table->close().isOk());
    }
    const std::string after = readFile(path("vfp.dbf"));
    ASSERT_EQ(after.size(), 360u + 10 + 1);
    // The flag, "ab" padded to 5, and " 2.3" in 4 places. 2.25 is exact in binary, so this is a
    // true tie, and it must round up to 2.3 where rounding to even would give 2.2.
    EXPECT_EQ(after.substr(360, 10), " ab    2.3");
    EXPECT_LT(uint8_t(after[1]), 100);                         // year mod 100
    EXPECT_EQ(after.substr(97, 263), std::string(263, '\0'));  // backlink kept
}

}  // namespace
