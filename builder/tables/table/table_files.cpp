// SPDX-License-Identifier: MIT
#include "table/table_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "cdx/index_key_counts.h"
#include "dbf/dbf_file.h"
#include "dbf/dbf_format.h"
#include "storage/journal.h"
#include "storage/rolled_back_view.h"
#include "storage/table_lock.h"
#include "tables/file_kind.h"
#include "tables/file_publish.h"

namespace tables {

namespace {

constexpr size_t kPageSize = 4096;

// Whether a file lies at `path`; anything else under the name is refused.
Result<bool> fileThere(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    TABLES_RETURN_IF_ERROR(requireRegularFile(path, st));
    return true;
}

// A file's page cache: as set, or the file's share of the memory budget. A
// reader passes over the table rather than coming back to it, and keeps no
// more than a reader's cache.
size_t cachePagesFor(const TableOptions& options, bool index)
{
    size_t bytes = options.memoryBudget / (index ? 8 : 1);
    if (options.readOnly) bytes = std::min(bytes, TableOptions::kReaderCacheBytes);
    const size_t pages = options.cachePages != 0 ? options.cachePages : bytes / kPageSize;
    return std::max<size_t>(pages, 2);
}

PagedFile::Options pageOptions(const TableOptions& options, bool index = false)
{
    PagedFile::Options fileOptions;
    fileOptions.pageSize = kPageSize;
    fileOptions.cachePages = cachePagesFor(options, index);
    fileOptions.readOnly = options.readOnly;
    fileOptions.unjournaled = options.unpublished && !options.readOnly;
    fileOptions.unpublished = options.unpublished;
    return fileOptions;
}

}  // namespace

std::string journalPathFor(const std::string& dbfPath)
{
    return dbfPath + "-journal";
}

bool hasInterruptedChange(const std::string& dbfPath)
{
    return JournalRecovery::isHot(journalPathFor(dbfPath));
}

std::vector<JournalTarget> journalTargetsFor(const std::string& dbfPath)
{
    return {{dbfPath, false}, {indexPathFor(dbfPath), /*mayRemove=*/true}};
}

// The structural index shares the table's base name: vessa.dbf -> vessa.cdx,
// keeping the case of the extension (VESSA.DBF -> VESSA.CDX).
std::string indexPathFor(const std::string& dbfPath)
{
    const size_t dot = dbfPath.rfind('.');
    const size_t slash = dbfPath.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        equalsIgnoringCase(std::string_view(dbfPath).substr(dot), ".dbf")) {
        const bool upper = dbfPath[dot + 1] == 'D';
        return dbfPath.substr(0, dot) + (upper ? ".CDX" : ".cdx");
    }
    return dbfPath + ".cdx";
}

Result<std::unique_ptr<TableFiles>> TableFiles::open(const std::string& dbfPath,
                                                     const TableOptions& options, bool create,
                                                     const std::vector<FieldInfo>& fields)
{
    std::unique_ptr<TableFiles> files(new TableFiles());
    files->m_path = dbfPath;
    files->m_indexPath = indexPathFor(dbfPath);
    files->m_options = options;
    TABLES_RETURN_IF_ERROR(files->openParts(create, fields));
    return files;
}

Status TableFiles::openParts(bool create, const std::vector<FieldInfo>& fields)
{
    const std::string journalPath = journalPathFor(m_path);
    std::unique_ptr<PagedFile> dbfPages;
    if (create) {
        // The new file is made before it can be locked; O_EXCL makes sure it is ours.
        m_journal = std::make_unique<Journal>(journalPath, m_options.syncMode);
        Result<std::unique_ptr<PagedFile>> made =
            PagedFile::open(m_path, m_journal.get(), pageOptions(m_options), true);
        if (!made.ok()) return made.status();
        dbfPages = std::move(made).value();
        Result<std::unique_ptr<TableLock>> lock =
            TableLock::acquire(m_path, true, m_options.lockWait);
        if (!lock.ok()) return lock.status();
        m_lock = std::move(lock).value();
    } else {
        Result<std::unique_ptr<TableLock>> lock =
            TableLock::acquire(m_path, !m_options.readOnly, m_options.lockWait);
        if (!lock.ok()) return lock.status();
        m_lock = std::move(lock).value();
        if (!m_options.unpublished && JournalRecovery::isHot(journalPath))
            TABLES_RETURN_IF_ERROR(putBackInterruptedChange(journalPath));
        if (!m_options.readOnly && !m_options.unpublished)
            m_journal = std::make_unique<Journal>(journalPath, m_options.syncMode);
        Result<std::unique_ptr<PagedFile>> opened =
            PagedFile::open(m_path, m_journal.get(), pageOptionsFor(m_path));
        if (!opened.ok()) return opened.status();
        dbfPages = std::move(opened).value();
    }

    Result<std::unique_ptr<DbfFile>> dbf =
        create ? DbfFile::create(std::move(dbfPages), fields) : DbfFile::open(std::move(dbfPages));
    if (!dbf.ok()) return dbf.status();
    m_dbf = std::move(dbf).value();
    m_fields = FieldLookup(m_dbf->layout());

    // The index goes with the table when the flag says so or the file is there.
    // A flagged table whose .cdx is gone opens without tags, as other engines do.
    if (!create && !m_options.withoutIndex) {
        const Result<bool> there = fileThere(m_indexPath);
        if (!there.ok()) return there.status();
        const RolledBackFile* index = m_rolledBack ? m_rolledBack->file(m_indexPath) : nullptr;
        if (there.value() && !(index && index->removed())) TABLES_RETURN_IF_ERROR(openIndexFile());
    }
    if (create) TABLES_RETURN_IF_ERROR(commit());
    return Status::ok();
}

// A journal left by an interrupted commit is put back under the lock, before
// anything is read: by a writer. A reader never writes: it leaves the table to
// the next writer, or (asRolledBack) reads it as that writer will find it.
Status TableFiles::putBackInterruptedChange(const std::string& journalPath)
{
    const std::vector<JournalTarget> ours = journalTargetsFor(m_path);
    if (!m_options.readOnly) return JournalRecovery::recover(journalPath, ours);
    if (!m_options.asRolledBack) {
        return Status::locked(m_path + ": a change to it was interrupted, and its journal " +
                              journalPath + " waits to be rolled back; a build recovers it");
    }
    Result<std::unique_ptr<RolledBackView>> view = RolledBackView::read(journalPath, ours);
    if (!view.ok()) return view.status();
    m_rolledBack = std::move(view).value();
    return Status::ok();
}

PagedFile::Options TableFiles::pageOptionsFor(const std::string& path) const
{
    PagedFile::Options options = pageOptions(m_options, path == m_indexPath);
    if (m_rolledBack) options.rolledBack = m_rolledBack->file(path);
    return options;
}

Status TableFiles::openIndexFile()
{
    Result<std::unique_ptr<PagedFile>> cdx =
        PagedFile::open(m_indexPath, m_journal.get(), pageOptionsFor(m_indexPath));
    if (!cdx.ok()) return cdx.status();
    Result<std::unique_ptr<CompoundIndex>> index =
        CompoundIndex::open(std::move(cdx).value(), m_dbf->layout());
    if (!index.ok()) return index.status().withContext(m_indexPath);
    m_index = std::move(index).value();
    return Status::ok();
}

TableFiles::~TableFiles()
{
    rollback();
}

uint32_t TableFiles::recordCount() const
{
    return m_dbf ? m_dbf->recordCount() : 0;
}

Status TableFiles::readRecord(uint32_t recno, std::string& out)
{
    out.resize(m_dbf->recordLength());
    return m_dbf->readRecord(recno, out.data());
}

Status TableFiles::commit()
{
    if (m_options.readOnly) return Status::ok();
    if (m_index) m_dbf->setIndexFlag(true);
    // The index holds changed nodes decoded in memory until flushed into its file.
    Status done = m_index ? m_index->flush() : Status::ok();
    if (done.isOk()) done = m_dbf->finishChanges();
    if (done.isOk()) done = m_journal ? m_journal->commit() : writeUnpublished();
    if (!done.isOk()) rollback();
    return done;
}

// An unpublished table's pages go straight to its files: until its owner
// puts them in place no one sees them, and on failure they are thrown away.
Status TableFiles::writeUnpublished()
{
    for (PagedFile* file : {&m_dbf->file(), m_index ? &m_index->file() : nullptr}) {
        if (file == nullptr) continue;
        // A sync started ahead failed before anything written after it.
        TABLES_RETURN_IF_ERROR(file->finishWriteAhead());
        file->dropUnchangedPages();
        TABLES_RETURN_IF_ERROR(file->writeDirtyPages(false));
        file->endTransaction();
    }
    return Status::ok();
}

void TableFiles::endStretch()
{
    if (!m_options.readOnly) m_dbf->file().endStretch();
}

// The table file holds nearly all of a made table's bytes; its index is
// small enough for the sync at the end.
Status TableFiles::writeAhead()
{
    if (!m_options.unpublished || m_options.syncMode == SyncMode::None) return Status::ok();
    return m_dbf->file().writeAhead();
}

void TableFiles::rollback()
{
    if (m_journal) (void)m_journal->rollback();
}

void TableFiles::release()
{
    m_index.reset();
    m_dbf.reset();
    m_journal.reset();
    m_lock.reset();
}

Status TableFiles::attachNewIndex(const std::vector<TagDefinition>& tags)
{
    bool inPlace = false;
    Status made = publishNewFile(
        m_indexPath, [&](const NewFile& temp) { return writeNewIndex(temp.path, tags); },
        [&](const std::string& temp) { return checkNewIndex(temp, tags); },
        m_options.unpublished ? SyncMode::None : m_options.syncMode, &inPlace);
    // No one uses the index without the table's lock, which is ours: a file
    // left in place can go.
    if (!made.isOk()) {
        if (inPlace) ::unlink(m_indexPath.c_str());
        return made;
    }
    Status opened = openIndexFile();
    if (!opened.isOk()) {
        ::unlink(m_indexPath.c_str());
        return opened;
    }
    m_dbf->setIndexFlag(true);
    return Status::ok();
}

void TableFiles::detachUncommittedIndex()
{
    if (indexFlagCommitted()) return;
    m_index.reset();
    ::unlink(m_indexPath.c_str());
}

Status TableFiles::writeNewIndex(const std::string& path, const std::vector<TagDefinition>& tags)
{
    PagedFile::Options options = pageOptions(m_options, true);
    options.unjournaled = true;
    Result<std::unique_ptr<PagedFile>> file = PagedFile::open(path, nullptr, options);
    if (!file.ok()) return file.status();
    Result<std::unique_ptr<CompoundIndex>> index =
        CompoundIndex::create(std::move(file).value(), m_dbf->layout(), tags, *this);
    if (!index.ok()) return index.status().withContext(m_indexPath);
    TABLES_RETURN_IF_ERROR(index.value()->flush());
    return index.value()->file().writeDirtyPages(false);
}

Status TableFiles::checkNewIndex(const std::string& path, const std::vector<TagDefinition>& tags)
{
    PagedFile::Options options = pageOptions(m_options, true);
    options.readOnly = true;
    Result<std::unique_ptr<PagedFile>> file = PagedFile::open(path, nullptr, options);
    if (!file.ok()) return file.status();
    Result<std::unique_ptr<CompoundIndex>> index =
        CompoundIndex::open(std::move(file).value(), m_dbf->layout());
    if (!index.ok()) return index.status().withContext(path);
    return checkKeyCounts(*index.value(), tags, *this).withContext(path);
}

bool TableFiles::indexFlagCommitted() const
{
    if (JournalRecovery::isHot(journalPathFor(m_path))) return false;
    uint8_t flags = 0;
    return ::pread(m_dbf->file().fd(), &flags, 1, dbf::kFlagsAt) == 1 &&
           (flags & dbf::kFlagStructuralIndex) != 0;
}

}  // namespace tables
