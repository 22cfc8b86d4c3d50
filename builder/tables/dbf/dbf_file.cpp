// SPDX-License-Identifier: MIT
// Layout: see docs/table_format.md, "Records" and "End marker".
#include "dbf/dbf_file.h"

#include <ctime>
#include <utility>

#include "dbf/dbf_format.h"
#include "util/byte_coding.h"

namespace tables {

// Serves a dBASE table's records by number, turning each into a byte range of a PagedFile with the
// help of the decoded header. Both open() and create() end in the private constructor, so an
// object exists only once its header has been accepted. Record bytes go straight to the PagedFile,
// while the record count and flags change only in memory and set m_changed. finishChanges() must
// follow such changes, as it alone brings the stored header and end marker into line.
DbfFile::DbfFile(std::unique_ptr<PagedFile> file, DbfHeader header)
    : m_file(std::move(file)), m_header(std::move(header))
{
}

Result<std::unique_ptr<DbfFile>> DbfFile::open(std::unique_ptr<PagedFile> file)
{
    const uint64_t size = file->size();
    std::string block(dbf::kHeaderSize, '\0');
    if (size < dbf::kHeaderSize) {
        return Status::corruption("file too short for a table header (" + std::to_string(size) +
                                  " bytes)")
            .withContext(file->path());
    }
    TABLES_RETURN_IF_ERROR(file->read(0, block.data(), block.size()).withContext(file->path()));
    // The first 32 bytes say how long the whole header is, hence the second read: three fields and
    // a two-byte ending give 32 + 96 + 2 = 130. A length beyond the file's size leaves the block
    // short, which decode() answers with a corruption status.
    const uint64_t headerLength = getLittle<uint16_t>(block.data() + dbf::kHeaderLengthAt);
    if (headerLength > dbf::kHeaderSize && headerLength <= size) {
        block.resize(headerLength);
        TABLES_RETURN_IF_ERROR(file->read(0, block.data(), block.size()).withContext(file->path()));
    }
    Result<DbfHeader> header = DbfHeader::decode(block, size);
    if (!header.ok()) return header.status().withContext(file->path());
    return std::unique_ptr<DbfFile>(new DbfFile(std::move(file), std::move(header).value()));
}

Result<std::unique_ptr<DbfFile>> DbfFile::create(std::unique_ptr<PagedFile> file,
                                                 const std::vector<FieldInfo>& fields)
{
    Result<DbfHeader> header = DbfHeader::forNewTable(fields);
    if (!header.ok()) return header.status().withContext(file->path());
    const std::string bytes = header.value().encode();
    TABLES_RETURN_IF_ERROR(file->write(0, bytes.data(), bytes.size()));
    auto dbf = std::unique_ptr<DbfFile>(new DbfFile(std::move(file), std::move(header).value()));
    // The header went to the PagedFile directly, so the flag is set by hand; without it
    // finishChanges() would return at once and write no end marker.
    dbf->m_changed = true;
    TABLES_RETURN_IF_ERROR(dbf->finishChanges());
    return dbf;
}

Status DbfFile::readRecord(uint32_t recno, char* out)
{
    // Record numbers start at 1; 0 would wrap in recordOffset()'s unsigned `recno - 1`.
    if (recno < 1 || recno > recordCount()) {
        return Status::invalidArgument(m_file->path() + ": no record " + std::to_string(recno));
    }
    return m_file->read(recordOffset(recno), out, recordLength());
}

Result<const char*> DbfFile::viewRecord(uint32_t recno, char* spare)
{
    if (recno < 1 || recno > recordCount()) {
        return Status::invalidArgument(m_file->path() + ": no record " + std::to_string(recno));
    }
    Result<const uint8_t*> bytes =
        m_file->view(recordOffset(recno), recordLength(), reinterpret_cast<uint8_t*>(spare));
    if (!bytes.ok()) return bytes.status();
    return reinterpret_cast<const char*>(bytes.value());
}

Status DbfFile::writeRecord(uint32_t recno, const char* record, size_t from, size_t to)
{
    if (from >= to) {
        return Status::invalidArgument(m_file->path() + ": no bytes " + std::to_string(from) +
                                       " to " + std::to_string(to) + " in a record");
    }
    return writeRecordBytes(recno, from, record + from, to - from);
}

// Reached once writeRecordBytes() has refused its arguments; the record number is tested again
// only to choose the message.
Status DbfFile::refuseRecordBytes(uint32_t recno, size_t at, size_t n) const
{
    if (recno < 1 || recno > recordCount()) {
        return Status::invalidArgument(m_file->path() + ": no record " + std::to_string(recno));
    }
    return Status::invalidArgument(m_file->path() + ": no bytes " + std::to_string(at) + " to " +
                                   std::to_string(at + n) + " in a record");
}

Status DbfFile::addRecord()
{
    // One more would wrap the 32-bit count to 0.
    if (recordCount() == UINT32_MAX)
        return Status::invalidArgument(m_file->path() + ": table is full");
    m_changed = true;
    m_header.setRecordCount(recordCount() + 1);
    return Status::ok();
}

bool DbfFile::hasIndexFlag() const
{
    return (m_header.flags() & dbf::kFlagStructuralIndex) != 0;
}

void DbfFile::setIndexFlag(bool on)
{
    const uint8_t flags = on ? uint8_t(m_header.flags() | dbf::kFlagStructuralIndex)
                             : uint8_t(m_header.flags() & ~dbf::kFlagStructuralIndex);
    // Setting the flag to what it already is must not mark the table changed, or its date would
    // move.
    if (flags == m_header.flags()) return;
    m_header.setFlags(flags);
    m_changed = true;
}

Status DbfFile::finishChanges()
{
    if (!m_changed) return Status::ok();
    // Records written over and back again, under a header that stayed as it
    // was, change nothing on disk, nor the date.
    std::array<uint8_t, 32> stored{};
    TABLES_RETURN_IF_ERROR(m_file->read(0, stored.data(), stored.size()));
    // Compared before today's date is set, since a new day alone would make the headers differ.
    if (stored == m_header.encodeTableHeader()) {
        m_file->dropUnchangedPages();
        if (!m_file->hasChanges()) {
            m_changed = false;
            return Status::ok();
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    m_header.setUpdateDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::array<uint8_t, 32> fixed = m_header.encodeTableHeader();
    TABLES_RETURN_IF_ERROR(m_file->write(0, fixed.data(), fixed.size()));
    const char end = static_cast<char>(dbf::kEndOfFile);
    // One past the last record: with a 130-byte header and three 20-byte records, offset 190.
    TABLES_RETURN_IF_ERROR(m_file->write(recordOffset(recordCount() + 1), &end, 1));
    // Cleared only after both writes succeed, so a failed call can be repeated.
    m_changed = false;
    return Status::ok();
}

}  // namespace tables
