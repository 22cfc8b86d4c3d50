// SPDX-License-Identifier: MIT
#include "tables/table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tables/dbf_file.h"
#include "tables/dbf_format.h"
#include "tables/field_codec.h"
#include "tables/file_publish.h"
#include "tables/index_key_counts.h"
#include "tables/short_bytes.h"
#include "tables/table_lock.h"

namespace tables {

namespace {

// The table's and the index's paged files both use this page size, whether opened for use or while
// a new index is built.
constexpr size_t kPageSize = 4096;
// Key in m_missingWrites for writes made with no current record; it sits there beside the
// upper-case names of unknown fields.
const char* const kNoRecord = "(no record)";

// A missing path, a folder or a failed stat all answer false, and openParts() then opens the table
// without tags.
bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The suffix follows the whole name, so vessa.dbf gives vessa.dbf-journal. Opening and
// indexFlagCommitted() must agree on this name, or an interrupted commit would go unnoticed.
std::string journalPathFor(const std::string& dbfPath)
{
    return dbfPath + "-journal";
}

// Fewer than two cached pages are raised to two. The options come back journaled and writable
// unless the caller sets otherwise, as writeNewIndex() and checkNewIndex() do.
PagedFile::Options pageOptions(const TableOptions& options)
{
    PagedFile::Options fileOptions;
    fileOptions.pageSize = kPageSize;
    fileOptions.cachePages = options.cachePages < 2 ? 2 : options.cachePages;
    return fileOptions;
}

}  // namespace

// The structural index shares the table's base name: vessa.dbf -> vessa.cdx,
// keeping the case of the extension (VESSA.DBF -> VESSA.CDX).
std::string indexPathFor(const std::string& dbfPath)
{
    const size_t dot = dbfPath.rfind('.');
    const size_t slash = dbfPath.rfind('/');
    // A dot counts only after the last slash: in /data.old/vessa it belongs to the folder, and the
    // result is /data.old/vessa.cdx.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        equalsIgnoringCase(std::string_view(dbfPath).substr(dot), ".dbf")) {
        // The first letter alone decides the case: vessa.Dbf gives vessa.CDX, while vessa.dBF
        // gives vessa.cdx.
        const bool upper = dbfPath[dot + 1] == 'D';
        return dbfPath.substr(0, dot) + (upper ? ".CDX" : ".cdx");
    }
    // Any other extension is kept and added to, so vessa.dat gives vessa.dat.cdx.
    return dbfPath + ".cdx";
}

Result<std::unique_ptr<Table>> Table::open(const std::string& dbfPath, const TableOptions& options)
{
    // With m_index left null, storeCurrent() moves no keys, so a writer would leave the tags on
    // disk behind the records.
    if (options.withoutIndex && !options.readOnly)
        return Status::invalidArgument(dbfPath +
                                       ": a table opened without its index must be read-only");
    std::unique_ptr<Table> table(new Table());
    table->m_path = dbfPath;
    table->m_options = options;
    return openFiles(std::move(table), false, {});
}

Result<std::unique_ptr<Table>> Table::create(const std::string& dbfPath,
                                             const std::vector<FieldInfo>& fields,
                                             const TableOptions& options)
{
    if (options.readOnly)
        return Status::invalidArgument(dbfPath + ": cannot create a read-only table");
    std::unique_ptr<Table> table(new Table());
    table->m_path = dbfPath;
    table->m_options = options;
    return openFiles(std::move(table), true, fields);
}

// Owns the table while its parts are opened; on failure the parameter goes out of scope here and
// the destructor cleans up.
Result<std::unique_ptr<Table>> Table::openFiles(std::unique_ptr<Table> table, bool create,
                                                const std::vector<FieldInfo>& fields)
{
    // A failure can leave m_dbf null. Recording it in m_failure keeps the destructor away from
    // close() and commit(), which would use m_dbf.
    Status opened = table->openParts(create, fields);
    if (!opened.isOk()) {
        // Half-opened: the destructor rolls back (a new file disappears) and commits nothing.
        table->m_failure = opened;
        return opened;
    }
    return table;
}

// Fills the members in dependent order: lock, recovery, journal, table pages, record buffer,
// index, tag notes. An error returns at once and leaves the parts made so far to the destructor.
Status Table::openParts(bool create, const std::vector<FieldInfo>& fields)
{
    Table& t = *this;
    const TableOptions& options = t.m_options;
    const std::string journalPath = journalPathFor(t.m_path);
    t.m_indexPath = indexPathFor(t.m_path);

    PagedFile::Options fileOptions;
    fileOptions.pageSize = kPageSize;
    fileOptions.cachePages = options.cachePages < 2 ? 2 : options.cachePages;
    fileOptions.readOnly = options.readOnly;

    std::unique_ptr<PagedFile> dbfPages;
    if (create) {
        // The new file is made before it can be locked; O_EXCL makes sure it is ours.
        t.m_journal = std::make_unique<Journal>(journalPath, options.syncMode);
        Result<std::unique_ptr<PagedFile>> made =
            PagedFile::open(t.m_path, t.m_journal.get(), fileOptions, true);
        if (!made.ok()) return made.status();
        dbfPages = std::move(made).value();
        Result<std::unique_ptr<TableLock>> lock =
            TableLock::acquire(t.m_path, true, options.lockWait);
        // The file already exists at this point, so the error path must reach the journal's
        // rollback to take it away again.
        if (!lock.ok()) return lock.status();
        t.m_lock = std::move(lock).value();
    } else {
        Result<std::unique_ptr<TableLock>> lock =
            TableLock::acquire(t.m_path, !options.readOnly, options.lockWait);
        // Readers ask for a shared lock, writers for an exclusive one; m_lock then holds it until
        // close().
        if (!lock.ok()) return lock.status();
        t.m_lock = std::move(lock).value();
        // A journal left by an interrupted commit is put back under the lock,
        // before anything is read: by a writer. A reader never writes, so it
        // leaves the table to the next writer. The journal may restore only
        // this table's two files, named here, never by the journal itself.
        if (JournalRecovery::isHot(journalPath)) {
            if (options.readOnly) {
                // The reader did get its lock here, yet answers with the same status as a lock
                // that could not be had, as the table cannot be read until a writer has opened it.
                return Status::locked(
                    t.m_path + ": a change to it was interrupted, and its journal " + journalPath +
                    " waits to be rolled back; a build recovers it");
            }
            // Only the index may be removed by the recovery, since a table can stand without its
            // index but not the other way round.
            TABLES_RETURN_IF_ERROR(JournalRecovery::recover(
                journalPath, {{t.m_path, false}, {t.m_indexPath, /*mayRemove=*/true}}));
        }
        // A read-only table keeps m_journal null, so code that rolls back must test it first, and
        // commit() must return before it reaches the journal.
        if (!options.readOnly)
            t.m_journal = std::make_unique<Journal>(journalPath, options.syncMode);
        Result<std::unique_ptr<PagedFile>> opened =
            PagedFile::open(t.m_path, t.m_journal.get(), fileOptions);
        if (!opened.ok()) return opened.status();
        dbfPages = std::move(opened).value();
    }

    Result<std::unique_ptr<DbfFile>> dbf =
        create ? DbfFile::create(std::move(dbfPages), fields) : DbfFile::open(std::move(dbfPages));
    if (!dbf.ok()) return dbf.status();
    t.m_dbf = std::move(dbf).value();
    t.m_fields = FieldLookup(t.m_dbf->layout());
    // The buffer has the full record length from the start, because readCurrent() reads straight
    // into it without resizing.
    t.m_record.assign(t.m_dbf->recordLength(), ' ');

    // The index goes with the table when the flag says so or the file is there.
    // A flagged table whose .cdx is gone opens without tags, as other engines do.
    if (!create && !options.withoutIndex && fileExists(t.m_indexPath)) {
        // The index pages get the same journal as the table pages, so one commit or one rollback
        // covers both files.
        Result<std::unique_ptr<PagedFile>> cdx =
            PagedFile::open(t.m_indexPath, t.m_journal.get(), fileOptions);
        if (!cdx.ok()) return cdx.status();
        Result<std::unique_ptr<CompoundIndex>> index =
            CompoundIndex::open(std::move(cdx).value(), t.m_dbf->layout());
        if (!index.ok()) return index.status().withContext(t.m_indexPath);
        t.m_index = std::move(index).value();
    }
    // Needed without an index too: it sizes m_fieldInTags, which takeFieldWrite() indexes on each
    // field write.
    t.noteTagFields();
    // A new table is committed at once, so a later rollback returns to an empty table rather than
    // to no file.
    if (create) TABLES_RETURN_IF_ERROR(t.commit());
    return Status::ok();
}

// Without a recorded failure, destruction commits pending changes, but the status is lost; a
// caller that must know whether they were stored calls close() itself.
Table::~Table()
{
    if (m_closed) return;
    if (m_failure.isOk()) {
        (void)close();
        return;
    }
    if (m_journal) (void)m_journal->rollback();  // a failure: leave the files as they were
    m_closed = true;
}

// Needs an open table: close() frees m_dbf, through which this reaches the layout.
const RecordLayout& Table::layout() const
{
    return m_dbf->layout();
}
uint32_t Table::recordCount() const
{
    return m_dbf ? m_dbf->recordCount() : 0;
}
PagedFile& Table::file()
{
    return m_dbf->file();
}

// The first failure sticks and later ones do not replace it, so callers keep seeing the original
// cause. The given status is passed back, which lets callers write "return fail(...)".
Status Table::fail(Status status)
{
    if (m_failure.isOk() && !status.isOk()) m_failure = status;
    return status;
}

// Closed is tested first, because close() leaves m_failure as it was and the closed state is the
// more useful answer.
Status Table::unusable() const
{
    if (m_closed) return Status::invalidArgument(m_path + ": table is closed");
    return m_failure;
}

Status Table::writable() const
{
    TABLES_RETURN_IF_ERROR(usable());
    if (m_options.readOnly) return Status::invalidArgument(m_path + ": table is open read-only");
    return Status::ok();
}

// Carries changes down in layers: the current record into the table, index nodes into their pages,
// the table's closing changes, then the journal's commit. A later layer run too early would miss
// what the earlier one still holds.
Status Table::commit()
{
    TABLES_RETURN_IF_ERROR(usable());
    // Nothing can be pending here, as the setters and appendBlank() refuse a read-only table;
    // close() can therefore call commit() in either mode.
    if (m_options.readOnly) return Status::ok();
    // A failure here is already recorded by storeCurrent(); the rollback then comes with close()
    // or the destructor.
    TABLES_RETURN_IF_ERROR(storeCurrent());
    // Opening goes by the presence of the index file, not by the flag, so a table found beside an
    // unflagged index is flagged on its next commit.
    if (m_index) m_dbf->setIndexFlag(true);
    // The index holds changed nodes decoded in memory until flushed into its file.
    Status done = m_index ? m_index->flush() : Status::ok();
    if (done.isOk()) done = m_dbf->finishChanges();
    if (done.isOk()) done = m_journal->commit();
    if (!done.isOk()) {
        // After the rollback, records and index nodes in memory may no longer match the files, so
        // the recorded failure bars further use.
        fail(done);
        (void)m_journal->rollback();
    }
    return done;
}

Status Table::close()
{
    // A second close answers ok, even when the first one returned an error.
    if (m_closed) return Status::ok();
    Status result = m_failure.isOk() ? commit() : m_failure;
    // May repeat the rollback commit() has made, but it is the one that covers a failure in
    // storeCurrent() or in an earlier call.
    if (!result.isOk() && m_journal) (void)m_journal->rollback();
    // The tag belongs to the index and must be forgotten before it. The paged files hold a plain
    // pointer to the journal, so they go before the journal does, and the lock goes last, when no
    // file is in use any more.
    m_tag = nullptr;
    m_index.reset();
    m_dbf.reset();
    m_journal.reset();
    m_lock.reset();
    m_closed = true;
    m_recno = 0;
    return result;
}

// --- index -------------------------------------------------------------------

Status Table::readRecord(uint32_t recno, std::string& out)
{
    // Reads into the caller's buffer and leaves the current record alone. Changes still waiting in
    // m_record are not seen, which is why index builds call storeCurrent() or commit() first.
    out.resize(m_dbf->recordLength());
    return m_dbf->readRecord(recno, out.data());
}

// Builds the index under a temporary name, checks it, publishes it as m_indexPath, opens it again
// and commits the table's index flag. With an index already open, it only adds the tags that are
// missing.
Status Table::createIndex(const std::vector<TagSpec>& tags)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (m_index) return addMissingTags(tags);
    // Built from the stored records alone, so that the new index agrees with
    // the table on disk whatever becomes of a later transaction.
    TABLES_RETURN_IF_ERROR(commit());
    bool inPlace = false;
    Status made = publishNewFile(
        m_indexPath, [&](const NewFile& temp) { return writeNewIndex(temp.path, tags); },
        [&](const std::string& temp) { return checkNewIndex(temp, tags); }, m_options.syncMode,
        &inPlace);
    // No one uses the index without the table's lock, which is ours: a file
    // left in place can go.
    if (!made.isOk()) {
        if (inPlace) ::unlink(m_indexPath.c_str());
        return made;
    }
    // Opened again from its final name, now with the journal, so that later index changes roll
    // back together with the table's.
    Result<std::unique_ptr<PagedFile>> file =
        PagedFile::open(m_indexPath, m_journal.get(), pageOptions(m_options));
    // A failed open passes its status on as the index result, so the one check below handles both
    // failures.
    Result<std::unique_ptr<CompoundIndex>> index =
        file.ok() ? CompoundIndex::open(std::move(file).value(), m_dbf->layout()) : file.status();
    if (!index.ok()) {
        ::unlink(m_indexPath.c_str());
        return index.status().withContext(m_indexPath);
    }
    m_index = std::move(index).value();
    m_dbf->setIndexFlag(true);
    noteTagFields();
    Status flagged = commit();
    // A commit can report an error after the flag has reached the disk. The table then names an
    // index, so the file must stay.
    if (!flagged.isOk() && !indexFlagCommitted()) {
        // The table stays (or, through its journal, becomes again) as it was: without the index.
        m_index.reset();
        ::unlink(m_indexPath.c_str());
    }
    return flagged;
}

Status Table::writeNewIndex(const std::string& path, const std::vector<TagSpec>& tags)
{
    PagedFile::Options options = pageOptions(m_options);
    // The temporary file is part of no transaction: if the build fails, nothing in the table needs
    // to be restored.
    options.unjournaled = true;
    Result<std::unique_ptr<PagedFile>> file = PagedFile::open(path, nullptr, options);
    if (!file.ok()) return file.status();
    Result<std::unique_ptr<CompoundIndex>> index =
        CompoundIndex::create(std::move(file).value(), m_dbf->layout(), tags, *this);
    // The error names the index the caller asked for, not the temporary file.
    if (!index.ok()) return index.status().withContext(m_indexPath);
    // flush() puts the decoded nodes into pages and must come first; writing the dirty pages
    // before it would leave those nodes out of the file.
    TABLES_RETURN_IF_ERROR(index.value()->flush());
    return index.value()->file().writeDirtyPages(false);
}

// Opens the written file afresh instead of reusing the builder's objects, so the check sees what a
// later open would see.
Status Table::checkNewIndex(const std::string& path, const std::vector<TagSpec>& tags)
{
    PagedFile::Options options = pageOptions(m_options);
    options.readOnly = true;
    Result<std::unique_ptr<PagedFile>> file = PagedFile::open(path, nullptr, options);
    if (!file.ok()) return file.status();
    Result<std::unique_ptr<CompoundIndex>> index =
        CompoundIndex::open(std::move(file).value(), m_dbf->layout());
    if (!index.ok()) return index.status().withContext(path);
    return checkKeyCounts(*index.value(), tags, *this).withContext(path);
}

bool Table::indexFlagCommitted() const
{
    // A hot journal means the next writer will roll the table back, so a flag already in the file
    // does not count.
    if (JournalRecovery::isHot(journalPathFor(m_path))) return false;
    uint8_t flags = 0;
    // Reads the byte from the file itself, because the cached page may carry the flag even though
    // the commit failed. A failed or empty read counts as not flagged.
    return ::pread(m_dbf->file().fd(), &flags, 1, dbf::kFlagsAt) == 1 &&
           (flags & dbf::kFlagStructuralIndex) != 0;
}

// Hands over to createIndex() when there is no index, as createIndex() hands over here when there
// is one; the opposite conditions keep the two from calling each other endlessly. The added tags
// wait for the next commit().
Status Table::addMissingTags(const std::vector<TagSpec>& tags)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (!m_index) return createIndex(tags);
    // New tags are built from stored records, so the current one must be stored first or its old
    // values would be indexed.
    TABLES_RETURN_IF_ERROR(storeCurrent());
    const std::string chosen = m_tag ? m_tag->name() : std::string();
    Status added = m_index->addMissingTags(tags, *this);
    // Some tags may already have been added when this fails, so the failure is kept and the table
    // can only be rolled back.
    if (!added.isOk()) return fail(added.withContext(m_indexPath));
    m_dbf->setIndexFlag(true);
    // Adding tags may move tag objects; choose the same tag again by name.
    m_tag = chosen.empty() ? nullptr : m_index->findTag(chosen);
    noteTagFields();
    return Status::ok();
}

Status Table::reindex()
{
    TABLES_RETURN_IF_ERROR(writable());
    if (!m_index) return Status::notFound(m_path + ": has no index to rebuild");
    TABLES_RETURN_IF_ERROR(storeCurrent());
    // The rebuild makes new tag objects; choose the same tag again by name.
    const std::string chosen = m_tag ? m_tag->name() : std::string();
    m_tag = nullptr;
    // The next skip() makes the position again from the current record's key in the rebuilt tag.
    m_positionKnown = false;
    Status rebuilt = m_index->rebuild(*this);
    if (!rebuilt.isOk()) return fail(rebuilt.withContext(m_indexPath));
    m_tag = chosen.empty() ? nullptr : m_index->findTag(chosen);
    noteTagFields();
    return Status::ok();
}

// Works out which fields, and whether the deletion flag, feed a tag, so that writes elsewhere in
// the record need no key work. It must run again whenever the set of tags changes. Without an
// index no field is marked.
void Table::noteTagFields()
{
    const std::vector<FieldInfo>& fields = m_dbf->layout().fields();
    m_fieldInTags.assign(fields.size(), 0);
    m_numberTexts.reset(fields.size());
    m_flagInTags = false;
    for (size_t t = 0; m_index && t < m_index->tagCount(); ++t) {
        for (const auto& [offset, length] : m_index->tag(t).bytesRead()) {
            // Byte 0 of a record is its deletion flag, which belongs to no field and is tracked
            // apart.
            if (offset == 0) m_flagInTags = true;
            for (size_t f = 0; f < fields.size(); ++f) {
                // Overlap of two half-open ranges. A field at 11 with width 5 ends before 16: a
                // tag range starting at 15 touches it, one starting at 16 does not.
                if (fields[f].offset < offset + length &&
                    offset < fields[f].offset + fields[f].width) {
                    m_fieldInTags[f] = 1;
                }
            }
        }
    }
}

// Must run before the bytes change. Only the first call since the last store copies the record,
// because the tags still hold the keys of that state; a later copy would hide the old key from
// moveKeys().
void Table::keepOriginal()
{
    if (m_originalKept) return;
    m_original.assign(m_record);
    m_originalKept = true;
}

Status Table::selectTag(std::string_view name)
{
    TABLES_RETURN_IF_ERROR(usable());
    // An empty name returns to record order. The current record stays current in either case, and
    // its position in a new tag is worked out by the next skip().
    if (name.empty()) {
        m_tag = nullptr;
        m_positionKnown = false;
        return Status::ok();
    }
    IndexTag* tag = m_index ? m_index->findTag(name) : nullptr;
    // An unknown name leaves the earlier choice of tag in force.
    if (tag == nullptr) return Status::notFound(m_path + ": no tag " + upperAscii(name));
    m_tag = tag;
    m_positionKnown = false;
    return Status::ok();
}

// Stores the current record if it changed and moves its keys in every tag.
Status Table::storeCurrent()
{
    if (!m_dirty) return Status::ok();
    // The flags are cleared before the work, so a store that fails is not tried again; fail() bars
    // further use instead.
    m_dirty = false;
    const bool appended = m_appended;
    m_appended = false;
    // The range is empty for an appended record that got no values: its blank bytes are already in
    // the table, but its keys still have to go into the tags.
    if (m_changedFrom < m_changedTo) {
        Status stored = m_dbf->writeRecord(m_recno, m_record.data(), m_changedFrom, m_changedTo);
        // This pair is the empty range: the minimum and maximum taken in noteChange() turn it into
        // the first change's own range.
        m_changedFrom = SIZE_MAX;
        m_changedTo = 0;
        if (!stored.isOk()) return fail(stored);
    }
    // If no byte that a tag reads has changed, no original was kept and all tags can be passed
    // over.
    const bool keysMayMove = appended || m_originalKept;
    m_originalKept = false;
    if (m_index && keysMayMove) {
        for (size_t i = 0; i < m_index->tagCount(); ++i) {
            Status moved = moveKeys(m_index->tag(i), appended);
            if (!moved.isOk()) return fail(moved.withContext(m_indexPath));
        }
    }
    return Status::ok();
}

// Brings one tag in line with the stored record. A record in the tag before and after has its key
// replaced if it differs; one that left is removed, one that came in is inserted.
Status Table::moveKeys(IndexTag& tag, bool appended)
{
    const auto* now = reinterpret_cast<const uint8_t*>(m_record.data());
    const bool inNow = tag.includes(now);
    // An appended record has no old key, as nothing was inserted for it while it was blank.
    if (appended) {
        if (!inNow) return Status::ok();
        tag.makeKey(now, m_key);
        if (&tag == m_tag) notePosition();
        return tag.insert(m_key, m_recno);
    }
    const auto* before = reinterpret_cast<const uint8_t*>(m_original.data());
    // Asked first to spare making two keys when the bytes this tag reads are unchanged.
    if (!tag.keyMayDiffer(before, now)) return Status::ok();
    const bool inBefore = tag.includes(before);
    if (!inBefore && !inNow) return Status::ok();
    if (inBefore) tag.makeKey(before, m_oldKey);
    if (inNow) tag.makeKey(now, m_key);
    if (inBefore && inNow && m_oldKey == m_key) return Status::ok();
    if (inBefore) TABLES_RETURN_IF_ERROR(removeKey(tag, m_oldKey, m_recno));
    if (inNow) TABLES_RETURN_IF_ERROR(tag.insert(m_key, m_recno));
    // A walk goes on from where the key went; from where it was, when it left the tag.
    if (&tag == m_tag && inNow) notePosition();
    return Status::ok();
}

// The current record's key (just made in m_key) is its place in the chosen tag.
void Table::notePosition()
{
    m_position.key = m_key;
    m_position.recno = m_recno;
    m_positionKnown = true;
}

// A unique tag holds each key once, for the lowest record that has it. When
// that record's key goes, the next lowest record with the key takes its place.
Status Table::removeKey(IndexTag& tag, const std::string& key, uint32_t recno)
{
    if (!tag.unique()) return tag.remove(key, recno);
    Result<std::optional<uint32_t>> holder = tag.seek(key);
    if (!holder.ok()) return holder.status();
    // An empty answer differs from recno as well, so a key that is not in the tag also ends here.
    if (holder.value() != recno) return Status::ok();  // another record holds the key
    TABLES_RETURN_IF_ERROR(tag.remove(key, recno));
    const uint32_t count = m_dbf->recordCount();
    std::string candidateKey;
    // Rising order makes the first match the lowest record. If records 3, 7 and 9 share a key and
    // 3 loses it, the scan inserts 7 and stops. With no other holder, the whole table is read.
    for (uint32_t r = 1; r <= count; ++r) {
        // This record has given the key up; moveKeys() inserts its new key, if it has one,
        // afterwards.
        if (r == recno) continue;
        TABLES_RETURN_IF_ERROR(readRecord(r, m_scan));
        const auto* bytes = reinterpret_cast<const uint8_t*>(m_scan.data());
        if (!tag.includes(bytes)) continue;
        tag.makeKey(bytes, candidateKey);
        if (candidateKey == key) return tag.insert(key, r);
    }
    return Status::ok();
}

// --- moving ------------------------------------------------------------------

Result<bool> Table::load(uint32_t recno, bool now)
{
    // The buffer still holds the previous record, so unsaved changes must have been stored before
    // this call; the moving methods do that first.
    m_loaded = false;
    // Zero and numbers past the end are no error: they leave no current record and answer false.
    // skip() passes 0 on purpose for a target outside the table.
    if (recno < 1 || recno > m_dbf->recordCount()) {
        m_recno = 0;
        return false;
    }
    m_recno = recno;
    if (now && !recordReady()) {
        m_recno = 0;
        return m_failure;
    }
    return true;
}

// Const, though it fills the record buffer, so that the const getters can read a record on first
// use. It sets m_failure directly because fail() is not const.
bool Table::readCurrent() const
{
    Status read = m_dbf->readRecord(m_recno, m_record.data());
    if (!read.isOk()) {
        if (m_failure.isOk()) m_failure = read;
        return false;
    }
    m_loaded = true;
    return true;
}

Result<bool> Table::loadEntry(const Result<std::optional<IndexEntry>>& entry)
{
    if (!entry.ok()) {
        m_recno = 0;
        return entry.status().withContext(m_indexPath);
    }
    // The walk has run off the end of the tag. With no current record, a further skip() answers
    // false until another move finds one.
    if (!entry.value()) {
        m_recno = 0;
        return false;
    }
    // Keeping the entry lets the next step go on from it without making the key from the record
    // again.
    m_position = *entry.value();
    m_positionKnown = true;
    return load(m_position.recno);
}

// Finds an exact key in the chosen tag. A miss leaves no current record and no position, rather
// than the nearest entry.
Result<bool> Table::seek(std::string_view key)
{
    TABLES_RETURN_IF_ERROR(usable());
    if (m_tag == nullptr) return Status::invalidArgument(m_path + ": seek needs a chosen tag");
    TABLES_RETURN_IF_ERROR(storeCurrent());
    // The padded key is made where the position keeps it: found, it is the position.
    std::string& padded = m_position.key;
    const size_t keyLength = m_tag->keyLength();
    // A short character key is filled up with blanks: "AB" in a tag of length 5 is sought as "AB"
    // and three blanks. Keys of other types are taken byte for byte.
    if (m_tag->keyType() == 'C' && key.size() <= keyLength) {
        // In place: the string keeps the tag's length from one seek to the next.
        padded.resize(keyLength);
        std::memcpy(padded.data(), key.data(), key.size());
        std::memset(padded.data() + key.size(), ' ', keyLength - key.size());
    } else {
        // A character key longer than the tag's keys matches none of them: it
        // is never cut, or it would find the record of a shorter key.
        const size_t lastNonBlank = key.find_last_not_of(' ');
        // Only surplus blanks may be dropped. With length 3, "ABC" and two blanks has its last
        // nonblank at 2 and is sought as "ABC"; "ABCD" has it at 3 and finds nothing.
        if (m_tag->keyType() == 'C' && lastNonBlank != std::string_view::npos &&
            lastNonBlank >= keyLength) {
            m_recno = 0;
            m_positionKnown = false;
            return false;
        }
        padded.assign(key);
        if (m_tag->keyType() == 'C') padded.resize(keyLength, ' ');
    }
    Result<std::optional<uint32_t>> found = m_tag->seek(padded);
    if (!found.ok() || !found.value()) {
        m_recno = 0;
        // The sought key has overwritten the old position's key, so that position is no longer
        // usable.
        m_positionKnown = false;
        if (!found.ok()) return found.status().withContext(m_indexPath);
        return false;
    }
    m_position.recno = *found.value();
    m_positionKnown = true;
    // Its bytes are read when first used: a seek that only asks whether the
    // key is there reads no record.
    return load(*found.value(), false);
}

Result<bool> Table::top()
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (m_tag == nullptr) return load(1);
    // A descending tag is walked backwards, so its top is the last entry. In record order, an
    // empty table answers false through load(1).
    return loadEntry(m_tag->descending() ? m_tag->last() : m_tag->first());
}

Result<bool> Table::skip(long count)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (m_recno == 0) return false;
    if (m_tag == nullptr) {
        // Wider signed arithmetic keeps a step below record 1 from wrapping: record 2 with a count
        // of -5 gives -3, which becomes load(0) and answers false.
        const int64_t target = int64_t(m_recno) + count;
        return load(target < 1 || target > int64_t(m_dbf->recordCount()) ? 0 : uint32_t(target));
    }
    // After go(), selectTag() or reindex() the place in the tag is unknown, so it is made from the
    // current record's own key.
    if (!m_positionKnown) {
        if (!recordReady()) return m_failure;
        m_tag->makeKey(reinterpret_cast<const uint8_t*>(m_record.data()), m_position.key);
        m_position.recno = m_recno;
        m_positionKnown = true;
    }
    // A descending tag reverses the direction: a count of -2 there walks forward through the
    // entries, and a count of 2 walks back.
    const bool forward = (count >= 0) != m_tag->descending();
    // Each step loads its record, and the first step past the end stops the walk with no current
    // record, even if more steps were asked for.
    for (long left = count < 0 ? -count : count; left > 0; --left) {
        Result<bool> moved =
            loadEntry(forward ? m_tag->next(m_position) : m_tag->previous(m_position));
        if (!moved.ok() || !moved.value()) return moved;
    }
    // A count of 0 reads the current record again; otherwise the last step has already loaded it.
    return count == 0 ? load(m_recno) : Result<bool>(true);
}

Result<bool> Table::go(uint32_t recno)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_positionKnown = false;
    return load(recno);
}

Status Table::appendBlank()
{
    TABLES_RETURN_IF_ERROR(writable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_record.assign(m_dbf->recordLength(), ' ');
    m_loaded = true;
    // The blank record joins the table right away. Later field writes reach it through
    // storeCurrent(), which writes just the changed range.
    Status added = m_dbf->appendRecord(m_record.data());
    if (!added.isOk()) {
        m_recno = 0;
        return fail(added);
    }
    m_recno = m_dbf->recordCount();
    m_positionKnown = false;
    // Its keys go into the tags when the record is stored, by then with its values.
    m_dirty = true;
    // Tells moveKeys() that there is no old key to remove.
    m_appended = true;
    return Status::ok();
}

// --- fields ------------------------------------------------------------------

bool Table::isDeleted() const
{
    return recordReady() && m_record[0] == dbf::kDeletedRecord;
}

std::string_view Table::record() const
{
    // The view points into the record buffer, so a move to another record or a field write changes
    // the bytes under it.
    return recordReady() ? std::string_view(m_record) : std::string_view();
}

// Hands out m_fieldBytes, a side buffer, not the record itself. The caller encodes its value there
// and only then finishes the write, so a value that cannot be encoded leaves the record untouched.
// A null answer comes with the reason in *why.
char* Table::fieldForWriteChecked(std::string_view name, const FieldInfo** info, Status* why)
{
    if (m_closed || m_options.readOnly || !m_failure.isOk()) {
        *why = writable();
        return nullptr;
    }
    const FieldInfo* field = m_fields.find(name);
    if (field == nullptr || m_recno == 0) {
        // Such writes are counted as well as refused, so they can be noticed even where a caller
        // ignores the status. An unknown field is counted under its own name even when there is no
        // record either.
        ++m_missingWrites[field == nullptr ? upperAscii(name) : std::string(kNoRecord)];
        *why = field == nullptr ? Status::notFound(m_path + ": no field " + upperAscii(name))
                                : Status::invalidArgument(m_path + ": no current record");
        return nullptr;
    }
    // The rest of the record must be in the buffer before one field changes, since a store may
    // write neighbouring bytes too.
    if (!recordReady()) {
        *why = m_failure;
        return nullptr;
    }
    *info = field;
    return m_fieldBytes;
}

void Table::takeFieldWrite(const FieldInfo& field)
{
    char* stored = m_record.data() + field.offset;
    // The field's place comes from its address, so the reference must point into the layout's own
    // list, not to a copy. The original is kept before the copy below overwrites the old bytes.
    if (m_fieldInTags[size_t(&field - m_dbf->layout().fields().data())]) keepOriginal();
    copyShortBytes(stored, m_fieldBytes, field.width);
    noteChange(field.offset, size_t(field.offset) + field.width);
}

// Keeps one range that spans all changes: 10 to 15 and then 40 to 42 gives 10 to 42. The bytes
// between are written unchanged from the loaded record.
void Table::noteChange(size_t from, size_t to)
{
    m_dirty = true;
    m_changedFrom = std::min(m_changedFrom, from);
    m_changedTo = std::max(m_changedTo, to);
}

Status Table::setText(std::string_view name, std::string_view value)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    if (out == nullptr) return why;
    switch (field->type) {
        case 'N':
        case 'F':
            // Numeric text is parsed and stored as a number, so it gets the field's own format and
            // the same width check as setNumber().
            return setNumber(name, codec::readNumber(value));
        case 'L':
            // Only the first character counts, and an empty value is stored as false.
            codec::putLogical(!value.empty() && codec::readLogical(value[0]), out);
            finishFieldWrite(*field);
            return Status::ok();
        case 'C':
        case 'D':
            codec::putText(*field, value, out);
            finishFieldWrite(*field);
            return Status::ok();
        default:
            // Memo pointers and binary types are kept byte for byte.
            return Status::invalidArgument(m_path + ": field " + field->name + " of type " +
                                           field->type + " cannot be written");
    }
}

Status Table::setNumber(std::string_view name, double value)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    if (out == nullptr) return why;
    switch (field->type) {
        case 'N':
        case 'F': {
            const size_t position = size_t(field - m_dbf->layout().fields().data());
            // A text remembered for the same field, value and width is copied into the buffer,
            // which spares formatting it again.
            if (!m_numberTexts.recall(position, value, field->width, out)) {
                // Returns before the write is finished, so the record keeps its old value, and the
                // failed text is not remembered.
                if (!codec::putNumber(*field, value, out)) return storeTooWide(*field);
                m_numberTexts.remember(position, value, field->width, out);
            }
            finishFieldWrite(*field);
            return Status::ok();
        }
        case 'L':
            codec::putLogical(value != 0.0, out);
            finishFieldWrite(*field);
            return Status::ok();
        case 'C': {
            // A number written to a character field is stored as its plain text.
            char text[32];
            // Up to 15 significant digits without trailing zeros: 2.50 becomes "2.5". The longest
            // result, with sign, point and exponent, takes 22 characters and fits the buffer.
            const int n = std::snprintf(text, sizeof text, "%.15g", value);
            codec::putText(*field, std::string_view(text, n > 0 ? size_t(n) : 0), out);
            finishFieldWrite(*field);
            return Status::ok();
        }
        default:
            return Status::invalidArgument(m_path + ": field " + field->name +
                                           " does not hold numbers");
    }
}

Status Table::setInteger(std::string_view name, int64_t value)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    if (out == nullptr) return why;
    // Fields of other types take the double route, with that method's rules for logical and
    // character fields.
    if (field->type != 'N' && field->type != 'F') return setNumber(name, double(value));
    // Remembered texts are shared with setNumber(): the same value, the same
    // text. Beyond 2^53 two whole numbers can share a double, so none is remembered.
    constexpr int64_t kExactInDouble = int64_t(1) << 53;
    const size_t position = size_t(field - m_dbf->layout().fields().data());
    const bool memo = value >= -kExactInDouble && value <= kExactInDouble;
    if (!memo || !m_numberTexts.recall(position, double(value), field->width, out)) {
        // The digits come from the integer itself, so a value beyond 2^53 is not rounded by way of
        // a double.
        if (!codec::putInteger(*field, value, out)) return storeTooWide(*field);
        if (memo) m_numberTexts.remember(position, double(value), field->width, out);
    }
    finishFieldWrite(*field);
    return Status::ok();
}

// A value too wide is not stored: stars over a rate would lose the rate that
// was there and still look like a number to nobody. Counted for the caller.
Status Table::storeTooWide(const FieldInfo& field)
{
    // The status is not passed to fail(): one value too wide leaves the table usable.
    ++m_overflowWrites[field.name];
    return Status::outOfRange(m_path + ": value too wide for field " + field.name + " (" +
                              std::to_string(field.width) + " characters)");
}

// Tries the encoding in a buffer of its own, so neither the record nor the overflow counts change.
// Unknown and non-numeric fields answer true, so true alone does not promise that a write will
// succeed.
bool Table::numberFits(std::string_view name, double value) const
{
    const FieldInfo* field = m_closed ? nullptr : m_fields.find(name);
    if (field == nullptr || (field->type != 'N' && field->type != 'F')) return true;
    char scratch[sizeof m_fieldBytes];
    return codec::putNumber(*field, value, scratch);
}

// Zero means that the table is closed or has no such field.
int Table::fieldWidth(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_fields.find(name);
    return field == nullptr ? 0 : field->width;
}

Status Table::setLogical(std::string_view name, bool value)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    if (out == nullptr) return why;
    // The value takes the form the field can hold: 1 or 0 in a numeric field, "T" or "F" in a
    // character field.
    if (field->type == 'N' || field->type == 'F') return setNumber(name, value ? 1.0 : 0.0);
    if (field->type == 'C') {
        codec::putText(*field, value ? "T" : "F", out);
        finishFieldWrite(*field);
        return Status::ok();
    }
    if (field->type != 'L') {
        return Status::invalidArgument(m_path + ": field " + field->name +
                                       " does not hold logicals");
    }
    codec::putLogical(value, out);
    finishFieldWrite(*field);
    return Status::ok();
}

Status Table::setDate(std::string_view name, int year, int month, int day)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    if (out == nullptr) return why;
    if (field->type != 'D')
        return Status::invalidArgument(m_path + ": field " + field->name + " is no date");
    // A refused date returns before the write is finished, so the old date stays in the record.
    if (!codec::putDate(year, month, day, out))
        return Status::invalidArgument(m_path + ": date out of range");
    finishFieldWrite(*field);
    return Status::ok();
}

Status Table::setDeleted(bool deleted)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (m_recno == 0) return Status::invalidArgument(m_path + ": no current record");
    if (!recordReady()) return m_failure;
    const char flag = deleted ? dbf::kDeletedRecord : dbf::kLiveRecord;
    // Setting the flag it already has leaves the record clean, with nothing to store.
    if (m_record[0] == flag) return Status::ok();
    // The old state matters only if a tag reads the flag byte; its keys then move when the record
    // is stored.
    if (m_flagInTags) keepOriginal();
    m_record[0] = flag;
    noteChange(0, 1);
    return Status::ok();
}

// Zero also stands for an unknown field, a closed table or a record that could not be read, so the
// result alone cannot tell these from a stored zero.
double Table::number(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_fields.find(name);
    if (field == nullptr || !recordReady()) return 0.0;
    const std::string_view bytes = std::string_view(m_record).substr(field->offset, field->width);
    if (field->type == 'L') return codec::readLogical(bytes[0]) ? 1.0 : 0.0;
    return codec::readNumber(bytes);
}

bool Table::logical(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_fields.find(name);
    if (field == nullptr || !recordReady()) return false;
    // Judges the field by its first byte, whatever its type.
    return codec::readLogical(m_record[field->offset]);
}

// Drops blanks on the right without copying. The view points into the record buffer, so copy it
// before moving on or writing the field.
std::string_view Table::text(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_fields.find(name);
    if (field == nullptr || !recordReady()) return {};
    return codec::trimRight(std::string_view(m_record).substr(field->offset, field->width));
}

}  // namespace tables
