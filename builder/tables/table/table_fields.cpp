// SPDX-License-Identifier: MIT
// The current record's fields: every write of a value goes one way, through
// the field codec's bytes for it (dbf/field_value_codec.h); reads decode them.
#include <algorithm>
#include <string>

#include "dbf/dbf_file.h"
#include "dbf/dbf_format.h"
#include "dbf/field_codec.h"
#include "dbf/field_value_codec.h"
#include "table/key_upkeep.h"
#include "table/table_files.h"
#include "table/table_inline.h"
#include "tables/table.h"
#include "util/short_bytes.h"

namespace tables {

namespace {

// Keeps the field values of the current record in m_record and changes them there. A setter first
// gets a field it may write, by name or by FieldInfo, then has the codec render the value into the
// shared buffer m_fieldBytes. Only bytes that differ from the stored ones are copied in, after the
// old record has been handed to m_keys if a tag reads that field. Each change widens one dirty
// byte range. Getters decode straight from m_record and give 0, false or empty text when the table
// is closed or no record is ready.
const char* const kNoRecord = "(no record)";

}  // namespace

// Inline: the usual write, to a field that exists of a current record,
// settles in a few compares.
inline const FieldInfo* Table::fieldToWrite(std::string_view name, Status* why)
{
    if (m_recno != 0 && !m_closed && !m_readOnly && m_failure.isOk()) {
        if (const FieldInfo* field = m_files->fields().find(name)) return field;
    }
    return fieldToWriteChecked(name, why);
}

// Inline as the write by name is: a field already found needs only the checks.
inline const FieldInfo* Table::fieldToWrite(const FieldInfo& field, Status* why)
{
    if (m_recno != 0 && !m_closed && !m_readOnly && m_failure.isOk() && &field >= m_firstField &&
        &field < m_endField) {
        return &field;
    }
    return fieldToWriteChecked(field, why);
}

// Index of the field in the table's own array, as the codec and the key upkeep ask for it. The
// pointer difference means something only for a field from m_firstField up to, not including,
// m_endField, which is why the writes check that first.
inline size_t Table::fieldPosition(const FieldInfo& field) const
{
    return size_t(&field - m_firstField);
}

// Expects the encoded value in m_fieldBytes. Writing the value a field already holds therefore
// leaves m_dirty and the changed range as they were.
[[gnu::always_inline]] inline void Table::finishFieldWrite(const FieldInfo& field)
{
    if (!sameShortBytes(m_record.data() + field.offset, m_fieldBytes, field.width))
        takeFieldWrite(field);
}

// --- fields ------------------------------------------------------------------

bool Table::isDeleted() const
{
    // Byte 0 of a record is its deletion flag, not part of a field.
    return recordReady() && m_record[0] == dbf::kDeletedRecord;
}

// The view looks into m_record itself, so a later setter shows through it; copy the bytes to keep
// them.
std::string_view Table::record() const
{
    return recordReady() ? std::string_view(m_record) : std::string_view();
}

const FieldInfo* Table::fieldToWriteChecked(std::string_view name, Status* why)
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
    return field;
}

void Table::takeFieldWrite(const FieldInfo& field)
{
    char* stored = m_record.data() + field.offset;
    // A record appended has no keys yet: storing it makes them from its bytes alone.
    if (!m_appended && m_keys->tagsRead(fieldPosition(field))) m_keys->keepOriginal(m_record);
    copyShortBytes(stored, m_fieldBytes, field.width);
    noteChange(field.offset, size_t(field.offset) + field.width);
}

// Keeps one half-open range over all changes, gaps included: writes to bytes 1 to 5 and then 20 to
// 22 leave 1 to 22.
void Table::noteChange(size_t from, size_t to)
{
    m_dirty = true;
    m_changedFrom = std::min(m_changedFrom, from);
    m_changedTo = std::max(m_changedTo, to);
}

inline Status Table::writeThrough(const FieldInfo& field)
{
    Status written =
        m_files->dbf().writeRecordBytes(m_recno, field.offset, m_fieldBytes, field.width);
    if (!written.isOk()) return fail(written);
    return Status::ok();
}

// The one write of a field's value, whichever way the field is given: the
// codec's bytes for the value, compared with the field's own and taken when
// they differ. A record not read yet (after seek() or goLazily()) is read
// only for a field some tag reads, whose keys may move; any other field's
// bytes go straight to the record's page, compared there.
template <typename Field, typename Value>
[[gnu::always_inline]] inline Status Table::writeField(const Field& which, const Value& value)
{
    Status why;
    const FieldInfo* field = fieldToWrite(which, &why);
    if (field == nullptr) return why;
    const size_t position = fieldPosition(*field);
    const bool throughToPage = !m_loaded && !m_keys->tagsRead(position);
    if (!throughToPage && !recordReady()) return m_failure;
    const FieldRefusal refused = m_values->encode(*field, position, value, m_fieldBytes);
    if (refused != FieldRefusal::None) return refusal(*field, refused);
    if (throughToPage) return writeThrough(*field);
    finishFieldWrite(*field);
    return Status::ok();
}

Status Table::setText(std::string_view field, std::string_view text)
{
    return writeField(field, text);
}
Status Table::setText(const FieldInfo& field, std::string_view text)
{
    return writeField(field, text);
}
Status Table::setNumber(std::string_view field, double value)
{
    return writeField(field, value);
}
Status Table::setNumber(const FieldInfo& field, double value)
{
    return writeField(field, value);
}
Status Table::setNumber(const FieldInfo& field, double value, std::string_view text,
                        int plainDecimals)
{
    return writeField(field, NumberRead{value, text, plainDecimals});
}
Status Table::setInteger(std::string_view field, int64_t value)
{
    return writeField(field, value);
}
Status Table::setInteger(const FieldInfo& field, int64_t value)
{
    return writeField(field, value);
}
Status Table::setLogical(std::string_view field, bool value)
{
    return writeField(field, value);
}
Status Table::setLogical(const FieldInfo& field, bool value)
{
    return writeField(field, value);
}
Status Table::setDate(std::string_view field, int year, int month, int day)
{
    return writeField(field, FieldDate{year, month, day});
}

// Why a value was not stored. A value too wide is not: stars over a rate
// would lose the rate that was there and still look like a number to nobody.
// Counted for the caller.
Status Table::refusal(const FieldInfo& field, FieldRefusal refused)
{
    const std::string named = path() + ": field " + field.name;
    switch (refused) {
        case FieldRefusal::None:
            return Status::ok();
        case FieldRefusal::TooWide:
            // The only refusal that is counted, once per refused write under the field's name.
            ++m_overflowWrites[field.name];
            return Status::outOfRange(path() + ": value too wide for field " + field.name + " (" +
                                      std::to_string(field.width) + " characters)");
        case FieldRefusal::HoldsNoNumbers:
            return Status::invalidArgument(named + " does not hold numbers");
        case FieldRefusal::HoldsNoLogicals:
            return Status::invalidArgument(named + " does not hold logicals");
        case FieldRefusal::HoldsNoDates:
            return Status::invalidArgument(named + " is no date");
        case FieldRefusal::DateOutOfRange:
            return Status::invalidArgument(path() + ": date out of range");
        case FieldRefusal::NotWritable:
            return Status::invalidArgument(named + " of type " + field.type + " cannot be written");
    }
    // Reached only by a value outside the cases above. The switch has no default, which lets
    // compilers warn when a new FieldRefusal is not handled.
    return Status::invalidArgument(named + " cannot be written");
}

Status Table::setNumbers(const FieldInfo& field, const NumberWrite* writes, size_t count,
                         std::vector<size_t>& tooWide)
{
    TABLES_RETURN_IF_ERROR(writable());
    if (&field < m_firstField || &field >= m_endField) {
        return Status::invalidArgument(path() + ": field " + field.name + " is not of this table");
    }
    const size_t position = fieldPosition(field);
    const uint32_t records = m_files->dbf().recordCount();
    // As goLazily() before each write: the record before stored, each
    // record current with its bytes not read.
    TABLES_RETURN_IF_ERROR(storeCurrent());
    m_keys->setPositionKnown(false);
    const bool keysMayMove = m_keys->tagsRead(position);
    // The records come mostly in order, each far from the last in memory:
    // the field of a few records on is asked for while this one is written.
    constexpr size_t kAhead = 4;
    DbfFile& dbf = m_files->dbf();
    PagedFile::Prefetcher prefetch(dbf.file());
    for (size_t i = 0; i < count; ++i) {
        const NumberWrite& write = writes[i];
        if (i + kAhead < count && writes[i + kAhead].recno - 1 < records)
            prefetch(dbf.recordByteOffset(writes[i + kAhead].recno, field.offset));
        m_loaded = false;
        if (write.recno < 1 || write.recno > records) {
            m_recno = 0;
            return Status::invalidArgument(path() + ": no record " + std::to_string(write.recno));
        }
        m_recno = write.recno;
        const NumberRead number{write.value, write.text, write.plainDecimals};
        Status written = Status::ok();
        if (keysMayMove) {
            // Its keys move when it is stored, as going on to the next record would.
            written = writeField(field, number);
            if (m_dirty) TABLES_RETURN_IF_ERROR(storeCurrent());
        } else {
            // As setNumber() writes to a record not read: straight to its page.
            const FieldRefusal refused = m_values->encode(field, position, number, m_fieldBytes);
            if (refused == FieldRefusal::None) {
                // The record is the table's and the field its layout's.
                Status done = dbf.writeFieldBytes(m_recno, field.offset, m_fieldBytes, field.width);
                if (!done.isOk()) return fail(done);
                continue;
            }
            written = refusal(field, refused);
        }
        if (written.isOutOfRange()) {
            tooWide.push_back(i);
        } else if (!written.isOk()) {
            return written;
        }
    }
    return Status::ok();
}

// Answers for width alone: a closed table, an unknown name or a field that is not N or F gives
// true, so true does not promise that setNumber will succeed. The trial goes to a local buffer,
// since a const method may not overwrite m_fieldBytes.
bool Table::numberFits(std::string_view name, double value) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    if (field == nullptr || (field->type != 'N' && field->type != 'F')) return true;
    char scratch[sizeof m_fieldBytes];
    return codec::putNumber(*field, value, scratch);
}

bool Table::numberFits(const FieldInfo& field, double value, std::string_view text,
                       int plainDecimals) const
{
    if (field.type != 'N' && field.type != 'F') return true;
    char scratch[sizeof m_fieldBytes];
    return numberBytes(field, value, text, plainDecimals, scratch);
}

namespace {
// The bytes a value takes in a field, as any write of it would give them.
template <typename Value>
bool bytesOf(const FieldInfo& field, const Value& value, char* out)
{
    FieldValueCodec codec;  // remembers no texts: a field's bytes for this value alone
    return codec.encode(field, 0, value, out) == FieldRefusal::None;
}
}  // namespace

bool Table::textBytes(const FieldInfo& field, std::string_view text, char* out) const
{
    return bytesOf(field, text, out);
}
bool Table::integerBytes(const FieldInfo& field, int64_t value, char* out) const
{
    return bytesOf(field, value, out);
}
bool Table::logicalBytes(const FieldInfo& field, bool value, char* out) const
{
    return bytesOf(field, value, out);
}
bool Table::numberBytes(const FieldInfo& field, double value, std::string_view text,
                        int plainDecimals, char* out) const
{
    return bytesOf(field, NumberRead{value, text, plainDecimals}, out);
}

// Gives 0 for an unknown name or a closed table.
int Table::fieldWidth(std::string_view name) const
{
    const FieldInfo* field = m_closed ? nullptr : m_files->fields().find(name);
    return field == nullptr ? 0 : field->width;
}

// The pointer leads into the table's own fields, which is what the overloads taking a FieldInfo
// require; pass it on as it is, not a copy.
const FieldInfo* Table::findField(std::string_view name) const
{
    return m_closed ? nullptr : m_files->fields().find(name);
}

const FieldInfo* Table::fieldToWriteChecked(const FieldInfo& field, Status* why)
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
    return &field;
}

// Follows the field writes by hand, as the flag has no FieldInfo: an unchanged flag dirties
// nothing, and the old record is kept only when a tag depends on the flag.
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

// An unknown name gives 0.0, the same as a stored zero; use findField to tell them apart.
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

// The type is not checked: the first byte of the field is read as a logical, whatever the field
// is.
bool Table::logical(const FieldInfo& field) const
{
    return !m_closed && recordReady() && codec::readLogical(m_record[field.offset]);
}

std::string_view Table::text(const FieldInfo& field) const
{
    if (m_closed || !recordReady()) return {};
    // Only the right end is trimmed, so a number stored as " 2.3" keeps its leading space. The
    // view looks into m_record and changes with it.
    return codec::trimRight(std::string_view(m_record).substr(field.offset, field.width));
}

}  // namespace tables
