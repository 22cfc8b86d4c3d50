// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/number_write.h"
#include "tables/record_layout.h"
#include "tables/status.h"
#include "tables/table_date.h"
#include "tables/table_options.h"
#include "tables/tag_definition.h"

namespace tables {

// The structural index of a table: the same base name, .cdx (vessa.dbf ->
// vessa.cdx, VESSA.DBF -> VESSA.CDX); any other name gets ".cdx" added.
std::string indexPathFor(const std::string& dbfPath);

// The rollback journal of the table at `dbfPath` (vessa.dbf -> vessa.dbf-journal),
// there only while a change is committed or after one was interrupted.
std::string journalPathFor(const std::string& dbfPath);
// Whether the last change to the table at `dbfPath` was interrupted: its
// journal waits for the next writer to roll it back.
bool hasInterruptedChange(const std::string& dbfPath);

// The engine's own parts, which callers do not see.
class CompoundIndex;
struct IndexEntry;
class IndexTag;
class KeyUpkeep;
class FieldValueCodec;
enum class FieldRefusal : uint8_t;
class PagedFile;
class TableFiles;

// One open dBASE table with its structural compound index (.cdx of the same
// base name), a current record and at most one chosen tag.
//
// Field writes change the current record in memory; the record is stored, and
// its keys moved in every tag, when another record becomes current (seek, top,
// skip, go, appendBlank), before index work, and at commit or close. close()
// (or the destructor) commits everything through the table's rollback journal,
// so the .dbf and .cdx on disk are always either as before or as after.
//
// The table is locked for as long as it is open: exclusively when writable,
// shared when read-only. A second opener that cannot share it waits up to
// options.lockWait, then gets Status::locked.
//
// After a failed store or commit the table refuses further work and keeps
// answering with that failure; closing it then rolls the changes back.
class Table {
public:
    static Result<std::unique_ptr<Table>> open(const std::string& dbfPath,
                                               const TableOptions& options = {});
    // Makes a new empty table (dBASE III, no index); fails when the file exists.
    static Result<std::unique_ptr<Table>> create(const std::string& dbfPath,
                                                 const std::vector<FieldInfo>& fields,
                                                 const TableOptions& options = {});
    // Closes the table (committing its changes) unless a failure was met.
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Stores the current record and makes every change durable; the table stays open.
    Status commit();
    // Commits and releases the files and the lock. Further calls do nothing.
    Status close();
    // Releases the files and the lock with nothing of the changes since the
    // last commit kept: a caller that finds it must not write (the table
    // proved damaged, its run was refused) leaves the files as it found them.
    // Further calls do nothing.
    void discard();
    // Stores the current record and its keys without committing, and leaves
    // the table as a fresh open finds it: no record current, no tag chosen, no
    // write counted. The changes stay pending in the page caches until the
    // next commit() or close(); a caller that keeps a table open across a
    // batch of work commits it once, at the batch's end.
    Status setAside();
    // A table being made (opened unpublished, with syncs), most of its work
    // done: the pages that did not change in its last batch of work are
    // written, and a sync of the table file starts on a thread of its own, so that
    // the sync that puts the table in place waits for less. Nothing for any
    // other table. A failure is the table's, as a failed write is.
    Status writeAhead();

    const std::string& path() const;
    const std::string& indexPath() const;  // whether or not it exists
    const RecordLayout& layout() const;
    uint32_t recordCount() const;
    // The day of the table's last update, from its header: the writer that
    // last changed it stamped it, Visual FoxPro with a two-digit year (read
    // as 20yy), the others with years since 1900.
    TableDate lastUpdate() const;

    // --- index ---
    bool hasIndex() const;
    // Makes the .cdx with these tags over every record; with an index already
    // there, adds the tags it lacks. Sets the structural-index flag. Changes
    // so far are committed first; the new .cdx is built and checked under a
    // temporary name and appears only complete, never over an existing file.
    // On failure there is no .cdx, and the table is (or after recovery of its
    // journal will be) as it was before the flag was set.
    Status createIndex(const std::vector<TagDefinition>& tags);
    Status addMissingTags(const std::vector<TagDefinition>& tags);
    // Writes every tag of the index anew from the records, keeping each tag's
    // name, expression, filter and flags; the index file's pages are reused.
    // Committed like any change: the files hold the old index or the new one.
    Status reindex();
    // Chooses the tag for seek, top and skip (name without regard to case);
    // empty chooses none, that is physical order.
    Status selectTag(std::string_view name);

    // --- moving: each answers true when a record is current afterwards ---
    // The first record whose key under the chosen tag equals `key`. A character
    // key is blank padded (and cut) to the tag's key length, as keys are stored.
    Result<bool> seek(std::string_view key);
    // Whether seek() finds records by the bytes of the character field `name`
    // as they stand: the chosen tag's key is that field alone, as wide, with
    // no FOR condition. While no record's `name` is written but that of a
    // record just appended, what seek() answered for a key then stays its
    // answer, and a record appended with a key that no record had becomes the
    // answer for that key: a caller that holds the table may keep them.
    bool seeksByField(std::string_view name) const;
    Result<bool> top();
    // Moves `count` records on (back when negative) in the current order.
    Result<bool> skip(long count = 1);
    Result<bool> go(uint32_t recno);
    // Hands every record, in record order, to `visit` with its bytes as
    // stored (deletion flag first), valid for that call, until `visit`
    // answers false: a caller reading a whole table once spares making each
    // record current. The current record is stored first and stays current;
    // `visit` must not use the table. A failure to read stops the table.
    Status visitRecords(const std::function<bool(uint32_t recno, std::string_view record)>& visit);
    // The same, with the record's bytes read when first used, as after
    // seek(): a caller that only writes some of its fields spares reading the
    // record, and those fields no tag reads go straight to its page.
    Result<bool> goLazily(uint32_t recno);
    // Adds an all-blank record at the end and makes it current.
    Status appendBlank();
    // The same for a record of these bytes (deletion flag first, the
    // table's record length of them), as appendBlank() and then the writes
    // that give them: a caller that made each field's bytes with the
    // functions below spares a write per field.
    Status appendRecord(std::string_view bytes);

    // --- the current record ---
    uint32_t recno() const { return m_recno; }  // 0: none
    bool hasRecord() const { return m_recno != 0; }
    // Whole record, deletion flag first; empty when there is none or it cannot
    // be read. Valid until the current record changes.
    std::string_view record() const;
    bool isDeleted() const;

    // Field writes by name, without regard to case. A name the table lacks is
    // counted (missingFieldWrites) and changes nothing; so is a write with no
    // current record, under the name "(no record)". A number too wide for its
    // field is not stored: the field keeps its value, the write answers
    // Status::outOfRange and is counted in overflowWrites.
    Status setText(std::string_view field, std::string_view text);
    Status setNumber(std::string_view field, double value);
    // The same as setNumber() for a whole number, formatted without floating point.
    Status setInteger(std::string_view field, int64_t value);
    Status setLogical(std::string_view field, bool value);
    Status setDate(std::string_view field, int year, int month, int day);
    // The same writes to a field found once by findField(): a caller writing
    // the same fields record after record spares a lookup by name per write.
    // The field must be this table's.
    const FieldInfo* findField(std::string_view name) const;
    Status setText(const FieldInfo& field, std::string_view text);
    Status setNumber(const FieldInfo& field, double value);
    // The same for a number read from the decimal text `text`: a text already
    // in the field's form of the number ("12.50" in N(12,2)) is stored as it
    // is, the bytes setNumber(field, value) stores, without formatting. Its
    // form, when its reading found it (NumberWrite), spares checking it again.
    Status setNumber(const FieldInfo& field, double value, std::string_view text,
                     int plainDecimals = kNotPlainText);
    // Each number into the field of its record, as goLazily(recno) and then
    // setNumber(field, value, text) for one after another would, the last
    // record current afterwards: a caller with many records to write one
    // field of spares the calls. The indexes of the numbers too wide for the
    // field, not stored and counted, go to `tooWide`. Stops at the first
    // failure, which it answers, as at a record the table lacks.
    Status setNumbers(const FieldInfo& field, const NumberWrite* writes, size_t count,
                      std::vector<size_t>& tooWide);
    Status setInteger(const FieldInfo& field, int64_t value);
    Status setLogical(const FieldInfo& field, bool value);
    Status setDeleted(bool deleted);
    // Whether setNumber() would store `value` in the field; a field the table
    // lacks, or one that does not hold numbers, answers true (the write decides).
    bool numberFits(std::string_view field, double value) const;
    // The same for a field found once, and a number read from `text`.
    bool numberFits(const FieldInfo& field, double value, std::string_view text,
                    int plainDecimals = kNotPlainText) const;
    // The field's width in bytes, 0 when the table lacks it.
    int fieldWidth(std::string_view field) const;
    // The bytes setText(), setInteger() or setLogical() would store in the
    // field for the value, into `out` (field.width of them); false when they
    // would store none (a number too wide, a field that takes no such value).
    // A caller may then tell whether a record holds the value already.
    bool textBytes(const FieldInfo& field, std::string_view text, char* out) const;
    bool integerBytes(const FieldInfo& field, int64_t value, char* out) const;
    bool logicalBytes(const FieldInfo& field, bool value, char* out) const;
    // The same for setNumber(field, value, text, plainDecimals).
    bool numberBytes(const FieldInfo& field, double value, std::string_view text, int plainDecimals,
                     char* out) const;

    // Field reads; a missing field or no current record reads as 0 / false / empty.
    double number(std::string_view field) const;
    bool logical(std::string_view field) const;
    // The field's bytes without trailing blanks. Valid until the current record changes.
    std::string_view text(std::string_view field) const;
    // The same reads from a field found once by findField(), for callers that
    // read the same fields record after record.
    double number(const FieldInfo& field) const;
    std::string_view text(const FieldInfo& field) const;
    bool logical(const FieldInfo& field) const;

    const std::map<std::string, long>& missingFieldWrites() const { return m_missingWrites; }
    const std::map<std::string, long>& overflowWrites() const { return m_overflowWrites; }

private:
    friend struct TableInternals;
    explicit Table(std::unique_ptr<TableFiles> files);
    static Result<std::unique_ptr<Table>> openFiles(const std::string& dbfPath,
                                                    const TableOptions& options, bool create,
                                                    const std::vector<FieldInfo>& fields);

    Status usable() const;
    Status unusable() const;
    Status writable() const;
    // The field a write goes to, found by name (a missing one counted) or
    // given; null, with the reason, when the write must not happen.
    const FieldInfo* fieldToWrite(std::string_view name, Status* why);
    const FieldInfo* fieldToWriteChecked(std::string_view name, Status* why);
    const FieldInfo* fieldToWrite(const FieldInfo& field, Status* why);
    const FieldInfo* fieldToWriteChecked(const FieldInfo& field, Status* why);
    // Every field write: the field, the value's bytes from the field codec,
    // and finishFieldWrite().
    template <typename Field, typename Value>
    Status writeField(const Field& which, const Value& value);
    Status refusal(const FieldInfo& field, FieldRefusal refused);
    // Takes the new bytes of `field` into the record when they differ from its
    // own, noting which bytes changed: a rewrite of the same value costs no
    // record write, and a changed record is written back from its first
    // changed byte to its last.
    void finishFieldWrite(const FieldInfo& field);
    // The field's new bytes into the page of a record not read yet.
    Status writeThrough(const FieldInfo& field);
    void takeFieldWrite(const FieldInfo& field);
    size_t fieldPosition(const FieldInfo& field) const;
    void noteChange(size_t from, size_t to);
    Status storeCurrent();
    Status append(std::string_view bytes);
    void noteTagFields();
    // Makes `recno` current; its bytes are read now, or (`now` false) when first used.
    Result<bool> load(uint32_t recno, bool now = true);
    // Reads the current record's bytes on first use; false when there is no
    // record or the read failed (the failure then stops the table).
    bool recordReady() const;
    bool readCurrent() const;
    Result<bool> loadEntry(const Result<std::optional<IndexEntry>>& entry);
    Status fail(Status status);

    std::unique_ptr<TableFiles> m_files;  // the lock, journal, table file and index
    std::unique_ptr<KeyUpkeep> m_keys;
    std::unique_ptr<FieldValueCodec> m_values;  // a value's bytes in a field
    IndexTag* m_tag = nullptr;
    // Of the layout: a field's place is its distance from the first.
    const FieldInfo* m_firstField = nullptr;
    const FieldInfo* m_endField = nullptr;  // past the last field
    bool m_readOnly = false;                // as opened; asked by every field write

    uint32_t m_recno = 0;
    // Current record bytes; after a seek, read when first needed.
    mutable std::string m_record;
    mutable bool m_loaded = false;
    bool m_dirty = false;
    // The bytes of the record changed since it was read, or appended: [from, to).
    size_t m_changedFrom = SIZE_MAX;
    size_t m_changedTo = 0;
    char m_fieldBytes[256] = {};  // a field's new bytes, before they are compared
    bool m_appended = false;      // current record is new: its keys are not in the index yet

    std::map<std::string, long> m_missingWrites;
    std::map<std::string, long> m_overflowWrites;
    mutable Status m_failure;
    bool m_closed = false;
};

}  // namespace tables
