// SPDX-License-Identifier: MIT
#include "tables/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "dbf/dbf_file.h"
#include "dbf/dbf_format.h"
#include "dbf/field_codec.h"
#include "dbf/number_text_memo.h"
#include "table/key_upkeep.h"
#include "table/table_files.h"
#include "util/short_bytes.h"

namespace tables {

namespace {

const char* const kNoRecord = "(no record)";

}  // namespace

// Inline: every operation asks, and nearly always the answer is yes.
inline Status Table::usable() const
{
    return !m_closed && m_failure.isOk() ? Status::ok() : unusable();
}

// Inline: the usual write, to a field that exists of a record already read,
// settles in a few compares.
inline char* Table::fieldForWrite(std::string_view name, const FieldInfo** info, Status* why)
{
    if (m_recno != 0 && m_loaded && !m_closed && !m_readOnly && m_failure.isOk()) {
        if (const FieldInfo* field = m_files->fields().find(name)) {
            *info = field;
            return m_fieldBytes;
        }
    }
    return fieldForWriteChecked(name, info, why);
}

// Inline as the write by name is: a field already found needs only the checks.
inline char* Table::fieldForWrite(const FieldInfo& field, Status* why)
{
    if (m_recno != 0 && m_loaded && !m_closed && !m_readOnly && m_failure.isOk() &&
        &field >= m_firstField && &field < m_endField) {
        return m_fieldBytes;
    }
    return fieldForWriteChecked(field, why);
}

inline size_t Table::fieldPosition(const FieldInfo& field) const
{
    return size_t(&field - m_firstField);
}

[[gnu::always_inline]] inline void Table::finishFieldWrite(const FieldInfo& field)
{
    if (!sameShortBytes(m_record.data() + field.offset, m_fieldBytes, field.width))
        takeFieldWrite(field);
}

// Inline: every field access asks, and mostly the bytes are there already.
inline bool Table::recordReady() const
{
    return m_recno != 0 && !m_closed && (m_loaded || readCurrent());
}

Table::Table(std::unique_ptr<TableFiles> files)
    : m_files(std::move(files)),
      m_keys(std::make_unique<KeyUpkeep>()),
      m_numberTexts(std::make_unique<NumberTextMemo>())
{
    m_record.assign(m_files->dbf().recordLength(), ' ');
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

Table::~Table()
{
    if (m_closed) return;
    if (m_failure.isOk()) {
        (void)close();
        return;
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
    const int century = dbf::isVisualFoxPro(header.version()) ? 2000 : 1900;
    return {century + stored[0], stored[1], stored[2]};
}
bool Table::hasIndex() const
{
    return !m_closed && m_files->index() != nullptr;
}
CompoundIndex* Table::index()
{
    return m_closed ? nullptr : m_files->index();
}
PagedFile& Table::file()
{
    return m_files->dbf().file();
}

Status Table::fail(Status status)
{
    if (m_failure.isOk() && !status.isOk()) m_failure = status;
    return status;
}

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
    if (m_files->options().readOnly) return Status::ok();
    TABLES_RETURN_IF_ERROR(storeCurrent());
    return fail(m_files->commit());
}

Status Table::close()
{
    if (m_closed) return Status::ok();
    Status result = m_failure.isOk() ? commit() : m_failure;
    if (!result.isOk()) m_files->rollback();
    m_tag = nullptr;
    m_files->release();
    m_closed = true;
    m_recno = 0;
    return result;
}

void Table::discard()
{
    if (m_closed) return;
    m_files->rollback();
    m_tag = nullptr;
    m_files->release();
    m_closed = true;
    m_recno = 0;
}

Status Table::setAside()
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_tag = nullptr;
    m_keys->setPositionKnown(false);
    m_recno = 0;
    m_loaded = false;
    m_missingWrites.clear();
    m_overflowWrites.clear();
    return Status::ok();
}

// --- index -------------------------------------------------------------------

Status Table::createIndex(const std::vector<TagDefinition>& tags)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (m_files->index()) return addMissingTags(tags);
    // Built from the stored records alone, so that the new index agrees with
    // the table on disk whatever becomes of a later transaction.
    TABLES_RETURN_IF_ERROR(commit());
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
    if (!index) return createIndex(tags);
    TABLES_RETURN_IF_ERROR(storeCurrent());
    const std::string chosen = m_tag ? m_tag->name() : std::string();
    Status added = index->addMissingTags(tags, *m_files);
    if (!added.isOk()) return fail(added.withContext(indexPath()));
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
    m_tag = nullptr;
    m_keys->setPositionKnown(false);
    Status rebuilt = index->rebuild(*m_files);
    if (!rebuilt.isOk()) return fail(rebuilt.withContext(indexPath()));
    m_tag = chosen.empty() ? nullptr : index->findTag(chosen);
    noteTagFields();
    return Status::ok();
}

void Table::noteTagFields()
{
    m_keys->noteTagFields(m_files->dbf().layout(), m_files->index());
    m_numberTexts->reset(m_files->dbf().layout().fields().size());
}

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
    m_keys->setPositionKnown(false);
    return Status::ok();
}

// Stores the current record if it changed and moves its keys in every tag.
Status Table::storeCurrent()
{
    if (!m_dirty) return Status::ok();
    m_dirty = false;
    const bool appended = m_appended;
    m_appended = false;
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
    m_recno = recno;
    if (now && !recordReady()) {
        m_recno = 0;
        return m_failure;
    }
    return true;
}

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
    if (m_tag->keyType() == 'C' && key.size() <= keyLength) {
        // In place: the string keeps the tag's length from one seek to the next.
        padded.resize(keyLength);
        std::memcpy(padded.data(), key.data(), key.size());
        std::memset(padded.data() + key.size(), ' ', keyLength - key.size());
    } else {
        // A character key longer than the tag's keys matches none of them: it
        // is never cut, or it would find the record of a shorter key.
        const size_t lastNonBlank = key.find_last_not_of(' ');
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

Result<bool> Table::top()
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (m_tag == nullptr) return load(1);
    return loadEntry(m_tag->descending() ? m_tag->last() : m_tag->first());
}

Result<bool> Table::skip(long count)
{
    TABLES_RETURN_IF_ERROR(usable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    if (m_recno == 0) return false;
    if (m_tag == nullptr) {
        const int64_t target = int64_t(m_recno) + count;
        return load(
            target < 1 || target > int64_t(m_files->dbf().recordCount()) ? 0 : uint32_t(target));
    }
    if (!m_keys->positionKnown()) {
        if (!recordReady()) return m_failure;
        m_tag->makeKey(reinterpret_cast<const uint8_t*>(m_record.data()), m_keys->position().key);
        m_keys->position().recno = m_recno;
        m_keys->setPositionKnown(true);
    }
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

Status Table::appendBlank()
{
    TABLES_RETURN_IF_ERROR(writable());
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_record.assign(m_files->dbf().recordLength(), ' ');
    m_loaded = true;
    Status added = m_files->dbf().appendRecord(m_record.data());
    if (!added.isOk()) {
        m_recno = 0;
        return fail(added);
    }
    m_recno = m_files->dbf().recordCount();
    m_keys->setPositionKnown(false);
    // Its keys go into the tags when the record is stored, by then with its values.
    m_dirty = true;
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
    return recordReady() ? std::string_view(m_record) : std::string_view();
}

char* Table::fieldForWriteChecked(std::string_view name, const FieldInfo** info, Status* why)
{
    if (m_closed || m_files->options().readOnly || !m_failure.isOk()) {
        *why = writable();
        return nullptr;
    }
    const FieldInfo* field = m_files->fields().find(name);
    if (field == nullptr || m_recno == 0) {
        ++m_missingWrites[field == nullptr ? upperAscii(name) : std::string(kNoRecord)];
        *why = field == nullptr ? Status::notFound(path() + ": no field " + upperAscii(name))
                                : Status::invalidArgument(path() + ": no current record");
        return nullptr;
    }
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
    if (m_keys->tagsRead(fieldPosition(field))) m_keys->keepOriginal(m_record);
    copyShortBytes(stored, m_fieldBytes, field.width);
    noteChange(field.offset, size_t(field.offset) + field.width);
}

void Table::noteChange(size_t from, size_t to)
{
    m_dirty = true;
    m_changedFrom = std::min(m_changedFrom, from);
    m_changedTo = std::max(m_changedTo, to);
}

// The bodies of the writes, inlined into the writes by name and by field.
[[gnu::always_inline]] inline Status Table::writeNumber(const FieldInfo& field, double value,
                                                        char* out)
{
    switch (field.type) {
        case 'N':
        case 'F': {
            const size_t position = fieldPosition(field);
            if (!m_numberTexts->recall(position, value, field.width, out)) {
                if (!codec::putNumber(field, value, out)) return storeTooWide(field);
                m_numberTexts->remember(position, value, field.width, out);
            }
            finishFieldWrite(field);
            return Status::ok();
        }
        case 'L':
            codec::putLogical(value != 0.0, out);
            finishFieldWrite(field);
            return Status::ok();
        case 'C': {
            // A number written to a character field is stored as its plain text.
            char text[32];
            const int n = std::snprintf(text, sizeof text, "%.15g", value);
            codec::putText(field, std::string_view(text, n > 0 ? size_t(n) : 0), out);
            finishFieldWrite(field);
            return Status::ok();
        }
        default:
            return Status::invalidArgument(path() + ": field " + field.name +
                                           " does not hold numbers");
    }
}

[[gnu::always_inline]] inline Status Table::writeText(const FieldInfo& field,
                                                      std::string_view value, char* out)
{
    switch (field.type) {
        case 'N':
        case 'F':
            return writeNumber(field, codec::readNumber(value), out);
        case 'L':
            codec::putLogical(!value.empty() && codec::readLogical(value[0]), out);
            finishFieldWrite(field);
            return Status::ok();
        case 'C':
        case 'D':
            codec::putText(field, value, out);
            finishFieldWrite(field);
            return Status::ok();
        default:
            // Memo pointers and binary types are kept byte for byte.
            return Status::invalidArgument(path() + ": field " + field.name + " of type " +
                                           field.type + " cannot be written");
    }
}

[[gnu::always_inline]] inline Status Table::writeInteger(const FieldInfo& field, int64_t value,
                                                         char* out)
{
    if (field.type != 'N' && field.type != 'F') return writeNumber(field, double(value), out);
    // Remembered texts are shared with setNumber(): the same value, the same
    // text. Beyond 2^53 two whole numbers can share a double, so none is remembered.
    constexpr int64_t kExactInDouble = int64_t(1) << 53;
    const size_t position = fieldPosition(field);
    const bool memo = value >= -kExactInDouble && value <= kExactInDouble;
    if (!memo || !m_numberTexts->recall(position, double(value), field.width, out)) {
        if (!codec::putInteger(field, value, out)) return storeTooWide(field);
        if (memo) m_numberTexts->remember(position, double(value), field.width, out);
    }
    finishFieldWrite(field);
    return Status::ok();
}

[[gnu::always_inline]] inline Status Table::writeLogical(const FieldInfo& field, bool value,
                                                         char* out)
{
    if (field.type == 'N' || field.type == 'F') return writeNumber(field, value ? 1.0 : 0.0, out);
    if (field.type == 'C') {
        codec::putText(field, value ? "T" : "F", out);
        finishFieldWrite(field);
        return Status::ok();
    }
    if (field.type != 'L') {
        return Status::invalidArgument(path() + ": field " + field.name +
                                       " does not hold logicals");
    }
    codec::putLogical(value, out);
    finishFieldWrite(field);
    return Status::ok();
}

// A write by name and a write through a field found once differ only in how
// the field is found; `write` puts the value where the answer points.
template <typename Write>
[[gnu::always_inline]] inline Status Table::writeNamed(std::string_view name, Write write)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    return out == nullptr ? why : write(*field, out);
}

template <typename Write>
[[gnu::always_inline]] inline Status Table::writeFound(const FieldInfo& field, Write write)
{
    Status why;
    char* out = fieldForWrite(field, &why);
    return out == nullptr ? why : write(field, out);
}

Status Table::setText(std::string_view name, std::string_view value)
{
    return writeNamed(
        name, [&](const FieldInfo& field, char* out) { return writeText(field, value, out); });
}

Status Table::setText(const FieldInfo& field, std::string_view value)
{
    return writeFound(
        field, [&](const FieldInfo& found, char* out) { return writeText(found, value, out); });
}

Status Table::setNumber(std::string_view name, double value)
{
    return writeNamed(
        name, [&](const FieldInfo& field, char* out) { return writeNumber(field, value, out); });
}

Status Table::setNumber(const FieldInfo& field, double value)
{
    return writeFound(
        field, [&](const FieldInfo& found, char* out) { return writeNumber(found, value, out); });
}

Status Table::setInteger(std::string_view name, int64_t value)
{
    return writeNamed(
        name, [&](const FieldInfo& field, char* out) { return writeInteger(field, value, out); });
}

Status Table::setInteger(const FieldInfo& field, int64_t value)
{
    return writeFound(
        field, [&](const FieldInfo& found, char* out) { return writeInteger(found, value, out); });
}

// A value too wide is not stored: stars over a rate would lose the rate that
// was there and still look like a number to nobody. Counted for the caller.
Status Table::storeTooWide(const FieldInfo& field)
{
    ++m_overflowWrites[field.name];
    return Status::outOfRange(path() + ": value too wide for field " + field.name + " (" +
                              std::to_string(field.width) + " characters)");
}

bool Table::numberFits(std::string_view name, double value) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    if (field == nullptr || (field->type != 'N' && field->type != 'F')) return true;
    char scratch[sizeof m_fieldBytes];
    return codec::putNumber(*field, value, scratch);
}

int Table::fieldWidth(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    return field == nullptr ? 0 : field->width;
}

Status Table::setLogical(std::string_view name, bool value)
{
    return writeNamed(
        name, [&](const FieldInfo& field, char* out) { return writeLogical(field, value, out); });
}

Status Table::setLogical(const FieldInfo& field, bool value)
{
    return writeFound(
        field, [&](const FieldInfo& found, char* out) { return writeLogical(found, value, out); });
}

const FieldInfo* Table::findField(std::string_view name) const
{
    return m_closed ? nullptr : m_files->fields().find(name);
}

char* Table::fieldForWriteChecked(const FieldInfo& field, Status* why)
{
    if (&field < m_firstField || &field >= m_endField) {
        *why = Status::invalidArgument(path() + ": field " + field.name + " is not of this table");
        return nullptr;
    }
    // As the write by name checks, without looking the field up again.
    if (m_closed || m_files->options().readOnly || !m_failure.isOk()) {
        *why = writable();
        return nullptr;
    }
    if (m_recno == 0) {
        ++m_missingWrites[kNoRecord];
        *why = Status::invalidArgument(path() + ": no current record");
        return nullptr;
    }
    if (!recordReady()) {
        *why = m_failure;
        return nullptr;
    }
    return m_fieldBytes;
}

Status Table::setDate(std::string_view name, int year, int month, int day)
{
    const FieldInfo* field = nullptr;
    Status why;
    char* out = fieldForWrite(name, &field, &why);
    if (out == nullptr) return why;
    if (field->type != 'D')
        return Status::invalidArgument(path() + ": field " + field->name + " is no date");
    if (!codec::putDate(year, month, day, out))
        return Status::invalidArgument(path() + ": date out of range");
    finishFieldWrite(*field);
    return Status::ok();
}

Status Table::setDeleted(bool deleted)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (m_recno == 0) return Status::invalidArgument(path() + ": no current record");
    if (!recordReady()) return m_failure;
    const char flag = deleted ? dbf::kDeletedRecord : dbf::kLiveRecord;
    if (m_record[0] == flag) return Status::ok();
    if (m_keys->tagsReadDeletionFlag()) m_keys->keepOriginal(m_record);
    m_record[0] = flag;
    noteChange(0, 1);
    return Status::ok();
}

double Table::number(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    return field == nullptr ? 0.0 : number(*field);
}

bool Table::logical(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    return field != nullptr && logical(*field);
}

std::string_view Table::text(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    return field == nullptr ? std::string_view() : text(*field);
}

double Table::number(const FieldInfo& field) const
{
    if (m_closed || !recordReady()) return 0.0;
    const std::string_view bytes = std::string_view(m_record).substr(field.offset, field.width);
    if (field.type == 'L') return codec::readLogical(bytes[0]) ? 1.0 : 0.0;
    return codec::readNumber(bytes);
}

bool Table::logical(const FieldInfo& field) const
{
    return !m_closed && recordReady() && codec::readLogical(m_record[field.offset]);
}

std::string_view Table::text(const FieldInfo& field) const
{
    if (m_closed || !recordReady()) return {};
    return codec::trimRight(std::string_view(m_record).substr(field.offset, field.width));
}

}  // namespace tables
