// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dbf/dbf_header.h"
#include "storage/paged_file.h"
#include "tables/status.h"

namespace tables {

// The records of a dBASE table file, read and written whole through a PagedFile.
// Knows the header and the end marker; knows nothing of fields' meaning.
class DbfFile {
public:
    // Reads and checks the header of an existing table.
    static Result<std::unique_ptr<DbfFile>> open(std::unique_ptr<PagedFile> file);
    // Writes the header of a new empty table into an empty file.
    static Result<std::unique_ptr<DbfFile>> create(std::unique_ptr<PagedFile> file,
                                                   const std::vector<FieldInfo>& fields);

    const RecordLayout& layout() const { return m_header.layout(); }
    const DbfHeader& header() const { return m_header; }
    uint32_t recordCount() const { return m_header.recordCount(); }
    uint16_t recordLength() const { return m_header.recordLength(); }
    PagedFile& file() { return *m_file; }

    // Requires: 1 <= recno <= recordCount(); `out` holds recordLength() bytes.
    Status readRecord(uint32_t recno, char* out);
    // The record's bytes where they lie in the cache, or copied into `spare`
    // (recordLength() bytes) when they cross a page; valid until the next
    // call on the file. Requires: 1 <= recno <= recordCount().
    Result<const char*> viewRecord(uint32_t recno, char* spare);
    // Writes bytes [from, to) of the record, which holds recordLength() bytes:
    // the caller knows which of them it changed.
    Status writeRecord(uint32_t recno, const char* record, size_t from, size_t to);
    // Writes the `n` bytes at `bytes` into the record from its byte `at` on.
    // Inline: a field written straight to its record's page comes here.
    Status writeRecordBytes(uint32_t recno, size_t at, const char* bytes, size_t n)
    {
        if (recno < 1 || recno > recordCount() || n == 0 || at > recordLength() ||
            n > recordLength() - at) {
            return refuseRecordBytes(recno, at, n);
        }
        return writeFieldBytes(recno, at, bytes, n);
    }
    // The same for a field of a record the table has: its caller has checked.
    Status writeFieldBytes(uint32_t recno, size_t at, const char* bytes, size_t n)
    {
        // A record written back unchanged leaves the table, and its date, as they were.
        bool changed = false;
        TABLES_RETURN_IF_ERROR(m_file->write(recordOffset(recno) + at, bytes, n, &changed));
        m_changed = m_changed || changed;
        return Status::ok();
    }
    // Where the record's byte `at` lies in the file, for a PagedFile::Prefetcher.
    uint64_t recordByteOffset(uint32_t recno, size_t at) const { return recordOffset(recno) + at; }
    // Adds a record after the last one; the count grows at once. Its bytes
    // are its caller's to write (writeRecord), before anything reads it.
    Status addRecord();

    bool hasIndexFlag() const;
    void setIndexFlag(bool on);

    // Whether anything has been written since the last finishChanges().
    bool changed() const { return m_changed; }
    // Brings the header (record count, today's date, flags) and the end marker
    // up to date. Called before the journal commits.
    Status finishChanges();

private:
    DbfFile(std::unique_ptr<PagedFile> file, DbfHeader header);
    uint64_t recordOffset(uint32_t recno) const
    {
        return uint64_t(m_header.headerLength()) + uint64_t(recno - 1) * m_header.recordLength();
    }
    Status refuseRecordBytes(uint32_t recno, size_t at, size_t n) const;

    std::unique_ptr<PagedFile> m_file;
    DbfHeader m_header;
    bool m_changed = false;
};

}  // namespace tables
