// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cdx/compound_index.h"
#include "dbf/field_lookup.h"
#include "storage/journal_reader.h"
#include "tables/record_layout.h"
#include "tables/status.h"
#include "tables/table.h"
#include "tables/table_options.h"
#include "tables/tag_definition.h"

namespace tables {

class DbfFile;
class Journal;
class RolledBackView;
class TableLock;

// The files the journal of the table at `dbfPath` may speak of: the table's own two.
std::vector<JournalTarget> journalTargetsFor(const std::string& dbfPath);

// The files of one open table and their lifecycle: the lock, the recovery of
// an interrupted change, the rollback journal, the table file, its structural
// index, and the commit that makes their changes durable together.
//
// Opening locks the table first (exclusive for a writer, shared for a reader)
// and reads nothing before that. A journal left by an interrupted commit is
// rolled back by a writer; a reader refuses the table until one has. The
// journal may restore only this table's two files, named here. An unpublished
// table (TableOptions::unpublished) has no journal: its commits write pages.
class TableFiles final : public RecordSource {
public:
    // Opens the table at `dbfPath`, or (`create`) makes it new with `fields`
    // and commits it. Half-opened files are rolled back: a new file disappears.
    static Result<std::unique_ptr<TableFiles>> open(const std::string& dbfPath,
                                                    const TableOptions& options, bool create,
                                                    const std::vector<FieldInfo>& fields);
    // Rolls back whatever was not committed.
    ~TableFiles() override;
    TableFiles(const TableFiles&) = delete;
    TableFiles& operator=(const TableFiles&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& indexPath() const { return m_indexPath; }
    const TableOptions& options() const { return m_options; }
    DbfFile& dbf() { return *m_dbf; }
    const DbfFile& dbf() const { return *m_dbf; }
    CompoundIndex* index() { return m_index.get(); }
    const FieldLookup& fields() const { return m_fields; }

    uint32_t recordCount() const override;
    Status readRecord(uint32_t recno, std::string& out) override;

    // Flushes the index, finishes the table file's header and commits the
    // journal; on failure rolls back to the last commit.
    Status commit();
    // Between the batches of work of a table kept open (Table::setAside()).
    void endStretch();
    // An unpublished table, most of its work done, with syncs: its table
    // file writes ahead (PagedFile::writeAhead()). Nothing for any other table.
    Status writeAhead();
    void rollback();
    // Releases the index, the table file, the journal and then the lock.
    void release();

    // Builds an index with these tags from the committed records under a
    // temporary name, checks it, gives it the index's name (never over a file
    // there) and opens it, setting the structural-index flag. The flag is
    // committed by the next commit(); until then detachUncommittedIndex()
    // undoes the whole step.
    Status attachNewIndex(const std::vector<TagDefinition>& tags);
    // After a failed commit: the table stays (or, through its journal, becomes
    // again) as it was, without the index; unless the flag reached the disk.
    void detachUncommittedIndex();

private:
    TableFiles() = default;
    Status openParts(bool create, const std::vector<FieldInfo>& fields);
    Status putBackInterruptedChange(const std::string& journalPath);
    PagedFile::Options pageOptionsFor(const std::string& path) const;
    Status openIndexFile();
    Status writeNewIndex(const std::string& path, const std::vector<TagDefinition>& tags);
    Status checkNewIndex(const std::string& path, const std::vector<TagDefinition>& tags);
    bool indexFlagCommitted() const;
    Status writeUnpublished();

    std::string m_path;
    std::string m_indexPath;
    TableOptions m_options;
    std::unique_ptr<TableLock> m_lock;             // declared first: released last
    std::unique_ptr<RolledBackView> m_rolledBack;  // read by the files below
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<DbfFile> m_dbf;
    std::unique_ptr<CompoundIndex> m_index;
    FieldLookup m_fields;
};

}  // namespace tables
