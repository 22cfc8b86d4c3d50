// SPDX-License-Identifier: MIT
#include "verify/index_expected_keys.h"

#include <algorithm>
#include <cstring>

namespace tables::verify {

// Turns the table's records into what each tag must hold, ahead of the tree walks that compare
// against it. One pass over the records hands each record to one ExpectedKeys per tag, which tests
// the filter and stores the key in a slot fixed by record number. The slots are allocated here at
// full size, zeroed and marked as not included, and they do not move afterwards while add() fills
// them, so views from keyOf() keep pointing at the right bytes.
ExpectedKeys::ExpectedKeys(const IndexTag& tag, uint32_t records)
    : m_tag(tag),
      m_keyLength(tag.keyLength()),
      m_keys(size_t(records) * m_keyLength, '\0'),
      m_included(records, 0)
{
}

void ExpectedKeys::add(uint32_t recno, const uint8_t* record)
{
    // A record the filter leaves out keeps a slot of zero bytes, so keyOf() means something only
    // where includes() is true.
    if (!m_tag.includes(record)) return;
    m_tag.makeKey(record, m_key);
    // With 10-byte keys, record 3 fills bytes 20 to 29. The cast to size_t comes before the
    // multiplication, so that a large table does not overflow 32 bits.
    std::memcpy(m_keys.data() + size_t(recno - 1) * m_keyLength, m_key.data(), m_keyLength);
    m_included[recno - 1] = 1;
    ++m_includedCount;
}

Result<std::vector<ExpectedKeys>> readExpectedKeys(CompoundIndex& index, RecordSource& records)
{
    const uint32_t count = records.recordCount();
    std::vector<ExpectedKeys> expected;
    expected.reserve(index.tagCount());
    size_t bytesNeeded = 0;  // the record bytes the keys and filters read
    for (size_t i = 0; i < index.tagCount(); ++i) {
        expected.emplace_back(index.tag(i), count);
        for (const auto& [offset, length] : index.tag(i).bytesRead())
            bytesNeeded = std::max<size_t>(bytesNeeded, size_t(offset) + length);
    }
    std::string record;
    for (uint32_t recno = 1; recno <= count; ++recno) {
        TABLES_RETURN_IF_ERROR(records.readRecord(recno, record));
        // add() works on a bare pointer and cannot test the length itself. A key field at offset
        // 20 with length 8 asks for 28 bytes here.
        if (record.size() < bytesNeeded)
            return Status::invalidArgument("record " + std::to_string(recno) +
                                           " is shorter than the table's records");
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
        for (ExpectedKeys& tag : expected) tag.add(recno, bytes);
    }
    return expected;
}

}  // namespace tables::verify
