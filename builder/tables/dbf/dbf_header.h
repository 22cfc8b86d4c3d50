// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/record_layout.h"
#include "tables/status.h"

namespace tables {

// The header of a dBASE table: the 32-byte table header and the field
// descriptors (layout in dbf_format.h). Decoding checks everything the rest of
// the table layer relies on, so a damaged file is refused with a clear
// corruption status before any record is touched.
class DbfHeader {
public:
    // Checks a header block read from a file of `fileSize` bytes. `block` holds at
    // least the first 32 bytes; when it is shorter than the header length it says,
    // the answer is a corruption status.
    static Result<DbfHeader> decode(const std::string& block, uint64_t fileSize);

    // A header for a new, empty dBASE III table (version 0x03) with these fields.
    // Offsets are computed; names are upper-cased and checked.
    static Result<DbfHeader> forNewTable(const std::vector<FieldInfo>& fields);

    // The bytes of the whole header (header length bytes) as they stand now.
    std::string encode() const;
    // Only the first 32 bytes, the part that changes as records are added.
    std::array<uint8_t, 32> encodeTableHeader() const;

    uint8_t version() const { return m_fixed[0]; }
    uint32_t recordCount() const { return m_recordCount; }
    uint16_t headerLength() const { return m_headerLength; }
    uint16_t recordLength() const { return m_recordLength; }
    uint8_t flags() const { return m_flags; }
    const RecordLayout& layout() const { return m_layout; }
    // Last update as stored: three raw bytes, year, month, day.
    std::array<uint8_t, 3> updateDate() const { return {m_fixed[1], m_fixed[2], m_fixed[3]}; }

    void setRecordCount(uint32_t count) { m_recordCount = count; }
    void setFlags(uint8_t flags) { m_flags = flags; }
    // Stores the last-update date the way this version's writers do: years since
    // 1900 for dBASE III / FoxPro 2.x, two-digit year for Visual FoxPro.
    void setUpdateDate(int year, int month, int day);

private:
    std::string m_block;                // the header as read or built, patched on encode
    std::array<uint8_t, 32> m_fixed{};  // first 32 bytes as read (reserved bytes kept)
    uint32_t m_recordCount = 0;
    uint16_t m_headerLength = 0;
    uint16_t m_recordLength = 0;
    uint8_t m_flags = 0;
    RecordLayout m_layout;
};

}  // namespace tables
