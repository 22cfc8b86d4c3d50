// SPDX-License-Identifier: MIT
// A table: opening and closing it, its index and its tags, and moving from
// record to record. The current record's fields: table_fields.cpp.
#include "tables/table.h"

#include <cstring>
#include <new>
#include <utility>

#include "dbf/dbf_file.h"
#include "dbf/dbf_format.h"
#include "dbf/field_value_codec.h"
#include "table/key_upkeep.h"
#include "table/table_files.h"
#include "table/table_inline.h"
#include "table/table_internals.h"

namespace tables {

// Keeps one current record of a table in memory and carries its changes to the files. Writes
// gather in m_record, and moves and commits first run storeCurrent(), which writes the changed
// bytes and then updates the record's keys. With a tag chosen, moving follows the tag from the
// position held in m_keys; without one it follows record numbers, and m_recno 0 means no current
// record. An error passed to fail() stays in m_failure: the checks at the head of later calls
// return it, and closing then rolls the files back instead of committing.
Table::Table(std::unique_ptr<TableFiles> files)
    : m_files(std::move(files)),
      m_keys(std::make_unique<KeyUpkeep>()),
      m_values(std::make_unique<FieldValueCodec>())
{
    // readCurrent() reads straight into this buffer, so it must be a full record long before the
    // first read.
    m_record.assign(m_files->dbf().recordLength(), ' ');
    // Writes that are given a FieldInfo compare its address with these two bounds, and
    // fieldPosition() subtracts the first. The layout's field list must therefore stay where it is
    // in memory for the life of the table.
    m_firstField = m_files->dbf().layout().fields().data();
    m_endField = m_firstField + m_files->dbf().layout().fields().size();
    m_readOnly = m_files->options().readOnly;
    noteTagFields();
}

Result<std::unique_ptr<Table>> Table::open(const std::string& dbfPath, const TableOptions& options)
{
    if ((options.withoutIndex || options.asRolledBack) && !options.readOnly)
        return Status::invalidArgument(
            dbfPath + ": a table opened without its index or as rolled back must be read-only");
    return openFiles(dbfPath, options, false, {});
}

Result<std::unique_ptr<Table>> Table::create(const std::string& dbfPath,
                                             const std::vector<FieldInfo>& fields,
                                             const TableOptions& options)
{
    if (options.readOnly || options.unpublished)
        return Status::invalidArgument(dbfPath + ": a new table is made writable and journaled");
    return openFiles(dbfPath, options, true, fields);
}

Result<std::unique_ptr<Table>> Table::openFiles(const std::string& dbfPath,
                                                const TableOptions& options, bool create,
                                                const std::vector<FieldInfo>& fields)
{
    Result<std::unique_ptr<TableFiles>> files = TableFiles::open(dbfPath, options, create, fields);
    if (!files.ok()) return files.status();
    return std::unique_ptr<Table>(new Table(std::move(files).value()));
}

// Commits pending changes as close() does, but the result is lost: a caller that must know whether
// they reached the files calls close() itself. After an earlier failure nothing is committed.
Table::~Table()
{
    if (m_closed) return;
    if (m_failure.isOk()) {
        // Memory that runs out while the last changes are stored must not
        // end the program from a destructor: the files stay as they were.
        try {
            (void)close();
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    m_files->rollback();  // a failure: leave the files as they were
    m_closed = true;
}

const std::string& Table::path() const
{
    return m_files->path();
}
const std::string& Table::indexPath() const
{
    return m_files->indexPath();
}
const RecordLayout& Table::layout() const
{
    return m_files->dbf().layout();
}
uint32_t Table::recordCount() const
{
    return m_closed ? 0 : m_files->recordCount();
}
TableDate Table::lastUpdate() const
{
    const DbfHeader& header = m_files->dbf().header();
    const std::array<uint8_t, 3> stored = header.updateDate();
    // The header holds the year as one byte counted from a century: 24 in a Visual FoxPro table
    // gives 2024, and 124 in another gives 1900 + 124, also 2024.
    const int century = dbf::isVisualFoxPro(header.version()) ? 2000 : 1900;
    return {century + stored[0], stored[1], stored[2]};
}
bool Table::hasIndex() const
{
    return !m_closed && m_files->index() != nullptr;
}
CompoundIndex* TableInternals::index(Table& table)
{
    return table.m_closed ? nullptr : table.m_files->index();
}
PagedFile& TableInternals::file(Table& table)
{
    return table.m_files->dbf().file();
}

// Only the first failure is kept, while the caller gets back the status it passed in. Errors
// returned without going through here leave the table usable.
Status Table::fail(Status status)
{
    if (m_failure.isOk() && !status.isOk()) m_failure = status;
    return status;
}

// Closed comes before failed. On an open table with no failure the returned m_failure is an ok
// status.
Status Table::unusable() const
{
    if (m_closed) return Status::invalidArgument(path() + ": table is closed");
    return m_failure;
}

Status Table::writable() const
{
    TABLES_RETURN_IF_ERROR(usable());
    if (m_files->options().readOnly)
        return Status::invalidArgument(path() + ": table is open read-only");
    return Status::ok();
}

Status Table::commit()
{
    TABLES_RETURN_IF_ERROR(usable());
    // Setters and appends are refused on a read-only table, so there is nothing to store.
    if (m_files->options().readOnly) return Status::ok();
    TABLES_RETURN_IF_ERROR(storeCurrent());
    return fail(m_files->commit());
}

// Closing again is harmless and returns ok. A table that failed earlier reports that first failure
// here, even if the calls since then were ignored.
Status Table::close()
{
    if (m_closed) return Status::ok();
    Status result = m_failure.isOk() ? commit() : m_failure;
    if (!result.isOk()) m_files->rollback();
    // The tag belongs to the index, so the pointer is dropped before the files are released.
    m_tag = nullptr;
    m_files->release();
    m_closed = true;
    m_recno = 0;
    return result;
}

// Ends the table without storing the current record: edits still in m_record are dropped together
// with what the rollback undoes.
void Table::discard()
{
    if (m_closed) return;
    m_files->rollback();
    m_tag = nullptr;
    m_files->release();
    m_closed = true;
    m_recno = 0;
}

// Leaves the table open but as if no record or tag had been chosen, with the counts of refused
// writes cleared. Nothing is committed here.
Status Table::setAside()
{
    TABLES_RETURN_IF_ERROR(usable());
    // Must come before m_recno is cleared, since the record is written under that number. If it
    // fails, the position and counts stay as they were.
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_tag = nullptr;
    m_keys->setPositionKnown(false);
    m_recno = 0;
    m_loaded = false;
    m_missingWrites.clear();
    m_overflowWrites.clear();
    m_files->endStretch();
    return Status::ok();
}

// Does not call storeCurrent(), so edits of the current record that are still only in m_record are
// not part of it.
Status Table::writeAhead()
{
    TABLES_RETURN_IF_ERROR(usable());
    return fail(m_files->writeAhead());
}

// --- index -------------------------------------------------------------------

Status Table::createIndex(const std::vector<TagDefinition>& tags)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (m_files->index()) return addMissingTags(tags);
    // Built from the stored records alone, so that the new index agrees with
    // the table on disk whatever becomes of a later transaction.
    TABLES_RETURN_IF_ERROR(commit());
    // A refusal here is returned without fail(), so the table stays usable without an index.
    TABLES_RETURN_IF_ERROR(m_files->attachNewIndex(tags));
    noteTagFields();
    Status flagged = commit();
    if (!flagged.isOk()) m_files->detachUncommittedIndex();
    return flagged;
}

Status Table::addMissingTags(const std::vector<TagDefinition>& tags)
{
    TABLES_RETURN_IF_ERROR(writable());
    CompoundIndex* index = m_files->index();
    // The two calls hand over to each other, but cannot loop: createIndex() comes here only when
    // there is an index, and this goes there only when there is none.
    if (!index) return createIndex(tags);
    TABLES_RETURN_IF_ERROR(storeCurrent());
    const std::string chosen = m_tag ? m_tag->name() : std::string();
    Status added = index->addMissingTags(tags, *m_files);
    if (!added.isOk()) return fail(added.withContext(indexPath()));
    // The header's flag changes along with the tags; both wait for the caller's commit.
    m_files->dbf().setIndexFlag(true);
    // Adding tags may move tag objects; choose the same tag again by name.
    m_tag = chosen.empty() ? nullptr : index->findTag(chosen);
    noteTagFields();
    return Status::ok();
}

Status Table::reindex()
{
    TABLES_RETURN_IF_ERROR(writable());
    CompoundIndex* index = m_files->index();
    if (!index) return Status::notFound(path() + ": has no index to rebuild");
    TABLES_RETURN_IF_ERROR(storeCurrent());
    // The rebuild makes new tag objects; choose the same tag again by name.
    const std::string chosen = m_tag ? m_tag->name() : std::string();
    // Cleared before the rebuild, so that a failed one leaves no pointer to a tag that is gone.
    m_tag = nullptr;
    m_keys->setPositionKnown(false);
    Status rebuilt = index->rebuild(*m_files);
    if (!rebuilt.isOk()) return fail(rebuilt.withContext(indexPath()));
    m_tag = chosen.empty() ? nullptr : index->findTag(chosen);
    noteTagFields();
    return Status::ok();
}

// Must run after every change to the set of tags. Field writes ask m_keys whether a tag reads the
// field; with an outdated answer a write could go straight to the page and leave the old key in
// the index.
void Table::noteTagFields()
{
    m_keys->noteTagFields(m_files->dbf().layout(), m_files->index());
    m_values->reset(m_files->dbf().layout().fields().size());
}

// An empty name goes back to record order. An unknown tag leaves the earlier choice in force, and
// the current record stays current in either case.
Status Table::selectTag(std::string_view name)
{
    TABLES_RETURN_IF_ERROR(usable());
    if (name.empty()) {
        m_tag = nullptr;
        m_keys->setPositionKnown(false);
        return Status::ok();
    }
    CompoundIndex* index = m_files->index();
    IndexTag* tag = index ? index->findTag(name) : nullptr;
    if (tag == nullptr) return Status::notFound(path() + ": no tag " + upperAscii(name));
    m_tag = tag;
    // The known position belonged to the former tag. skip() makes a new one from the record's own
    // bytes when it needs it.
    m_keys->setPositionKnown(false);
    return Status::ok();
}

// Stores the current record if it changed and moves its keys in every tag.
Status Table::storeCurrent()
{
    if (!m_dirty) return Status::ok();
    // The flags are cleared first but the appended one is kept aside, because storeKeys() must
    // know whether the record is new and has no old keys to move.
    m_dirty = false;
    const bool appended = m_appended;
    m_appended = false;
    // One range covers all the edits: fields at bytes 11 to 19 and 30 to 34 are written as 11 to
    // 34. Afterwards SIZE_MAX and 0 make it empty again, ready for the min and max in
    // noteChange().
    if (m_changedFrom < m_changedTo) {
        Status stored =
            m_files->dbf().writeRecord(m_recno, m_record.data(), m_changedFrom, m_changedTo);
        m_changedFrom = SIZE_MAX;
        m_changedTo = 0;
        if (!stored.isOk()) return fail(stored);
    }
    Status moved =
        m_keys->storeKeys(m_files->index(), m_tag, m_record, m_recno, appended, *m_files);
    if (!moved.isOk()) return fail(moved.withContext(indexPath()));
    return Status::ok();
}

// --- moving ------------------------------------------------------------------

Result<bool> Table::load(uint32_t recno, bool now)
{
    m_loaded = false;
    if (recno < 1 || recno > m_files->dbf().recordCount()) {
        m_recno = 0;
        return false;
    }
    // Set before the read, because readCurrent() reads the record that m_recno names.
    m_recno = recno;
    if (now && !recordReady()) {
        m_recno = 0;
        return m_failure;
    }
    return true;
}

// Being const, it has no status to return to the getters: a failed read is kept in m_failure,
// which callers return when recordReady() is false.
bool Table::readCurrent() const
{
    Status read = m_files->dbf().readRecord(m_recno, m_record.data());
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
        return entry.status().withContext(indexPath());
    }
    if (!entry.value()) {
        m_recno = 0;
        return false;
    }
    // The position is kept before the record is loaded, so that the next skip() starts from this
    // entry without making its key again.
    m_keys->position() = *entry.value();
    m_keys->setPositionKnown(true);
    return load(m_keys->position().recno);
}

Result<bool> Table::seek(std::string_view key)
{
    TABLES_RETURN_IF_ERROR(usable());
    if (m_tag == nullptr) return Status::invalidArgument(path() + ": seek needs a chosen tag");
    TABLES_RETURN_IF_ERROR(storeCurrent());
    // The padded key is made where the position keeps it: found, it is the position.
    std::string& padded = m_keys->position().key;
    const size_t keyLength = m_tag->keyLength();
    // With keys of 10 characters, "AB" becomes "AB" and 8 blanks, the form the tag is searched
    // for.
    if (m_tag->keyType() == 'C' && key.size() <= keyLength) {
        // In place: the string keeps the tag's length from one seek to the next.
        padded.resize(keyLength);
        std::memcpy(padded.data(), key.data(), key.size());
        std::memset(padded.data() + key.size(), ' ', keyLength - key.size());
    } else {
        // A character key longer than the tag's keys matches none of them: it
        // is never cut, or it would find the record of a shorter key.
        const size_t lastNonBlank = key.find_last_not_of(' ');
        // Only blanks may be cut: with 10-character keys, 10 letters and 2 blanks have their last
        // non-blank at 9 and are searched for, while 11 letters have it at 10 and match nothing.
        if (m_tag->keyType() == 'C' && lastNonBlank != std::string_view::npos &&
            lastNonBlank >= keyLength) {
            m_recno = 0;
            m_keys->setPositionKnown(false);
            return false;
        }
        padded.assign(key);
        if (m_tag->keyType() == 'C') padded.resize(keyLength, ' ');
    }
    Result<std::optional<uint32_t>> found = m_tag->seek(padded);
    if (!found.ok() || !found.value()) {
        m_recno = 0;
        // The padded key has overwritten the old position's key, so that position can no longer be
        // used.
        m_keys->setPositionKnown(false);
        if (!found.ok()) return found.status().withContext(indexPath());
        return false;
    }
    m_keys->position().recno = *found.value();
    m_keys->setPositionKnown(true);
    // Its bytes are read when first used: a seek that only asks whether the
    // key is there reads no record.
    return load(*found.value(), false);
}

bool Table::seeksByField(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    return m_tag != nullptr && field != nullptr && m_tag->keysAreField(*field);
}

Result<bool> Table::top()
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (m_tag == nullptr) return load(1);
    // A descending tag is walked backwards, so its top is the last entry. In an empty table
    // without a tag, load(1) above gives false.
    return loadEntry(m_tag->descending() ? m_tag->last() : m_tag->first());
}

Result<bool> Table::skip(long count)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (m_recno == 0) return false;
    if (m_tag == nullptr) {
        // Signed 64-bit, so that going back past the start does not wrap: from record 5, skipping
        // -5 gives 0, which load() takes as no record.
        const int64_t target = int64_t(m_recno) + count;
        return load(
            target < 1 || target > int64_t(m_files->dbf().recordCount()) ? 0 : uint32_t(target));
    }
    if (!m_keys->positionKnown()) {
        if (!recordReady()) return m_failure;
        // The changes were stored above, so the key made from these bytes is the one the tag now
        // holds for this record.
        m_tag->makeKey(reinterpret_cast<const uint8_t*>(m_record.data()), m_keys->position().key);
        m_keys->position().recno = m_recno;
        m_keys->setPositionKnown(true);
    }
    // Skipping -2 on a descending tag gives false != true, so it takes two steps with next().
    // Running off either end stops the loop with no current record.
    const bool forward = (count >= 0) != m_tag->descending();
    for (long left = count < 0 ? -count : count; left > 0; --left) {
        Result<bool> moved = loadEntry(forward ? m_tag->next(m_keys->position())
                                               : m_tag->previous(m_keys->position()));
        if (!moved.ok() || !moved.value()) return moved;
    }
    return count == 0 ? load(m_recno) : Result<bool>(true);
}

Result<bool> Table::go(uint32_t recno)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_keys->setPositionKnown(false);
    return load(recno);
}

// Goes in record order whatever tag is chosen and leaves the current record alone. A false from
// `visit` ends the walk early, still with an ok status.
Status Table::visitRecords(
    const std::function<bool(uint32_t recno, std::string_view record)>& visit)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    DbfFile& dbf = m_files->dbf();
    std::string spare(dbf.recordLength(), ' ');
    for (uint32_t recno = 1; recno <= dbf.recordCount(); ++recno) {
        Result<const char*> bytes = dbf.viewRecord(recno, spare.data());
        if (!bytes.ok()) return fail(bytes.status());
        if (!visit(recno, std::string_view(bytes.value(), dbf.recordLength()))) break;
    }
    return Status::ok();
}

Result<bool> Table::goLazily(uint32_t recno)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_keys->setPositionKnown(false);
    return load(recno, false);
}

Status Table::appendBlank()
{
    return append({});
}

Status Table::appendRecord(std::string_view bytes)
{
    // Checked here because append() takes empty bytes to mean a blank record.
    if (bytes.size() != m_files->dbf().recordLength()) {
        return Status::invalidArgument(path() + ": a record of " + std::to_string(bytes.size()) +
                                       " bytes, not " +
                                       std::to_string(m_files->dbf().recordLength()));
    }
    return append(bytes);
}

// Adds a record of `bytes`, all blank when there are none.
Status Table::append(std::string_view bytes)
{
    TABLES_RETURN_IF_ERROR(writable());
    // Must come before m_record is overwritten, or the previous record's unsaved edits would be
    // lost.
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (bytes.empty())
        m_record.assign(m_files->dbf().recordLength(), ' ');
    else
        m_record.assign(bytes);
    // The buffer is now the newest copy of the record; reading it from the file would overwrite
    // the new values.
    m_loaded = true;
    Status added = m_files->dbf().addRecord();
    if (!added.isOk()) {
        m_recno = 0;
        return fail(added);
    }
    m_recno = m_files->dbf().recordCount();
    m_keys->setPositionKnown(false);
    // Its bytes are written once, whole, when it is stored, and its keys go
    // into the tags then, by then with its values.
    m_dirty = true;
    // Marks the whole record as changed, so that later field writes fall inside this range and the
    // first store writes every byte.
    noteChange(0, m_record.size());
    m_appended = true;
    return Status::ok();
}

}  // namespace tables
