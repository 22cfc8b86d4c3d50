// SPDX-License-Identifier: MIT
// A commit cut short at any system call leaves the table wholly as it was or
// wholly as committed, once it is opened again.
#include <gtest/gtest.h>

#include "cdx/compound_index.h"
#include "storage/journal.h"
#include "storage/paged_file.h"
#include "table/table_internals.h"
#include "tables/file_io.h"
#include "tables/table.h"
#include "testing/index_test_support.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

class TableCrashTest : public TempFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    bool withIndex() const { return GetParam(); }

    // Changes keys and rates of existing records and appends new ones, through a
    // cache small enough that pages spill before the commit. Every other record
    // is reached without reading it, so that its rate goes straight to its page.
    static Status change(Table& table)
    {
        TABLES_RETURN_IF_ERROR(table.selectTag(""));
        for (uint32_t r = 1; r <= 3000; r += 97) {
            Result<bool> at = r % 2 ? table.go(r) : table.goLazily(r);
            if (!at.ok()) return at.status();
            TABLES_RETURN_IF_ERROR(table.setNumber("LUN_MIN", r / 10.0));
            TABLES_RETURN_IF_ERROR(table.setText("KEY", "CHG" + std::to_string(r)));
        }
        for (int i = 0; i < 200; ++i) {
            TABLES_RETURN_IF_ERROR(table.appendBlank());
            TABLES_RETURN_IF_ERROR(table.setText("KEY", "NEW" + std::to_string(i * 7919 % 200)));
            TABLES_RETURN_IF_ERROR(table.setNumber("PKG", i + 0.5));
        }
        return Status::ok();
    }

    // Every byte of a file as its pages give it.
    static std::string wholeFile(PagedFile& file)
    {
        std::string bytes(file.size(), '\0');
        EXPECT_TRUE(file.read(0, bytes.data(), bytes.size()).isOk());
        return bytes;
    }

    static TableOptions tinyCache()
    {
        TableOptions options;
        options.cachePages = 4;
        return options;
    }
};

TEST_P(TableCrashTest, InterruptedCommitIsWhollyOldOrWhollyNew)
{
    // The state a clean commit gives, made in a folder of its own.
    const std::string reference = copyFixture("keyed", withIndex());
    {
        auto table = Table::open(reference, tinyCache());
        ASSERT_TRUE(table.ok()) << table.status().message();
        ASSERT_TRUE(change(*table.value()).isOk());
        ASSERT_TRUE(table.value()->close().isOk());
    }
    if (withIndex()) EXPECT_INDEX_OK(reference);
    const std::string newDbf = readFile(reference);
    const std::string newCdx = withIndex() ? readFile(m_dir / "keyed.cdx") : "";
    const std::string oldDbf = readFile(fixture("keyed.dbf"));
    const std::string oldCdx = withIndex() ? readFile(fixture("keyed.cdx")) : "";

    fs::create_directories(m_dir / "run");
    const std::string dbf = (m_dir / "run" / "keyed.dbf").string();
    const std::string cdx = (m_dir / "run" / "keyed.cdx").string();
    bool committed = false;
    long calls = 0;
    int hotJournals = 0;
    for (; calls < 400 && !committed; ++calls) {
        fs::copy_file(fixture("keyed.dbf"), dbf, fs::copy_options::overwrite_existing);
        fs::permissions(dbf, fs::perms::owner_read | fs::perms::owner_write);
        if (withIndex()) {
            fs::copy_file(fixture("keyed.cdx"), cdx, fs::copy_options::overwrite_existing);
            fs::permissions(cdx, fs::perms::owner_read | fs::perms::owner_write);
        }
        {
            auto table = Table::open(dbf, tinyCache());
            ASSERT_TRUE(table.ok()) << table.status().message();
            IoFaults::failAfter(calls);
            const Status changed = change(*table.value());
            committed = changed.isOk() && table.value()->close().isOk();
            // destroyed here, faults still armed: a rollback may fail too
        }
        IoFaults::reset();
        {
            // A reader never writes: it refuses a table whose journal is hot and leaves it so.
            const bool hot = JournalRecovery::isHot(dbf + "-journal");
            const std::string dbfBefore = readFile(dbf);
            TableOptions reading;
            reading.readOnly = true;
            auto reader = Table::open(dbf, reading);
            EXPECT_EQ(reader.ok(), !hot) << "after " << calls << " calls";
            if (!reader.ok()) {
                EXPECT_TRUE(reader.status().isLocked()) << reader.status().message();
            }
            EXPECT_EQ(readFile(dbf), dbfBefore);
            EXPECT_EQ(JournalRecovery::isHot(dbf + "-journal"), hot);
        }
        // A reader that asks sees, in memory, what the writer's recovery will leave.
        if (JournalRecovery::isHot(dbf + "-journal")) ++hotJournals;
        std::string seenDbf;
        std::string seenCdx;
        {
            const std::string dbfBefore = readFile(dbf);
            TableOptions predicting;
            predicting.readOnly = true;
            predicting.asRolledBack = true;
            auto reader = Table::open(dbf, predicting);
            ASSERT_TRUE(reader.ok())
                << "after " << calls << " calls: " << reader.status().message();
            seenDbf = wholeFile(TableInternals::file(*reader.value()));
            if (withIndex()) seenCdx = wholeFile(TableInternals::index(*reader.value())->file());
            EXPECT_EQ(readFile(dbf), dbfBefore);
        }
        {
            // The next writer recovers it.
            auto table = Table::open(dbf);
            ASSERT_TRUE(table.ok()) << "after " << calls << " calls: " << table.status().message();
            EXPECT_FALSE(JournalRecovery::isHot(dbf + "-journal"));
            ASSERT_TRUE(table.value()->close().isOk());
        }
        EXPECT_EQ(seenDbf, readFile(dbf)) << "after " << calls << " calls";
        EXPECT_EQ(seenCdx, withIndex() ? readFile(cdx) : "") << "after " << calls << " calls";
        // A failure reported after the commit point may leave the new state; a
        // success never leaves the old one, and nothing else is ever allowed.
        const std::string dbfNow = readFile(dbf);
        const std::string cdxNow = withIndex() ? readFile(cdx) : "";
        const bool isOld = dbfNow == oldDbf && cdxNow == oldCdx;
        const bool isNew = dbfNow == newDbf && cdxNow == newCdx;
        if (committed) {
            EXPECT_TRUE(isNew) << "after " << calls << " calls: commit reported but not on disk";
        } else {
            EXPECT_TRUE(isOld || isNew) << "after " << calls << " calls: neither old nor new";
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(committed);
    EXPECT_GT(calls, 10);       // the faults met many different points of the commit
    EXPECT_GT(hotJournals, 5);  // and left many journals to read past
}

INSTANTIATE_TEST_SUITE_P(Tables, TableCrashTest, ::testing::Values(false, true),
                         [](const auto& param) {
                             return param.param ? "WithIndex" : "WithoutIndex";
                         });

// A reindex cut short at any system call leaves the old index or the new one.
class ReindexCrashTest : public TempFolderTest {};

TEST_F(ReindexCrashTest, InterruptedReindexIsWhollyOldOrWhollyNew)
{
    // The sample with a leaf's key count zeroed: the index to be rebuilt.
    std::string oldCdx = readFile(fixture("keyed.cdx"));
    const vessa::testing::TreePages tag = vessa::testing::tagPages(oldCdx, "KEY");
    tables::putU16(vessa::testing::bytesAt(oldCdx, tag.levels.back().at(5) + cdx::kNodeCount), 0);
    const std::string oldDbf = readFile(fixture("keyed.dbf"));
    // A cache small enough that pages spill before the commit.
    TableOptions tinyCache;
    tinyCache.cachePages = 4;
    auto reindex = [&](const std::string& dbf) {
        auto table = Table::open(dbf, tinyCache);
        if (!table.ok()) return table.status();
        const Status rebuilt = table.value()->reindex();
        const Status closed = table.value()->close();
        return rebuilt.isOk() ? closed : rebuilt;
    };
    auto lay = [&](const fs::path& folder) {
        fs::create_directories(folder);
        writeFile((folder / "keyed.dbf").string(), oldDbf);
        writeFile((folder / "keyed.cdx").string(), oldCdx);
        return (folder / "keyed.dbf").string();
    };

    const std::string reference = lay(m_dir / "reference");
    ASSERT_TRUE(reindex(reference).isOk());
    const std::string newCdx = readFile((m_dir / "reference" / "keyed.cdx").string());
    ASSERT_NE(newCdx, oldCdx);

    bool committed = false;
    long calls = 0;
    for (; calls < 1000 && !committed; ++calls) {
        const std::string dbf = lay(m_dir / "run");
        IoFaults::failAfter(calls);
        committed = reindex(dbf).isOk();
        IoFaults::reset();
        {
            // The next writer recovers a hot journal (a reader would leave it).
            auto table = Table::open(dbf);
            ASSERT_TRUE(table.ok()) << "after " << calls << " calls: " << table.status().message();
            ASSERT_TRUE(table.value()->close().isOk());
        }
        const std::string cdxNow = readFile((m_dir / "run" / "keyed.cdx").string());
        EXPECT_EQ(readFile(dbf), oldDbf) << "after " << calls << " calls";
        if (committed)
            EXPECT_EQ(cdxNow, newCdx)
                << "after " << calls << " calls: reindex reported but not on disk";
        else
            EXPECT_TRUE(cdxNow == oldCdx || cdxNow == newCdx)
                << "after " << calls << " calls: neither old nor new";
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(committed);
    EXPECT_GT(calls, 10);  // the faults met many different points of the rebuild
}

}  // namespace
