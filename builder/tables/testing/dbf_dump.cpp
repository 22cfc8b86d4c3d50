// SPDX-License-Identifier: MIT
#include "testing/dbf_dump.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vessa::testing {

namespace {

// Loads the whole table file into memory and decodes it in file order: the lengths and record
// count in the header, the field descriptors, then the records at a fixed stride. recordsByKey
// runs on the list this gives. le() reads a number stored lowest byte first and does not check
// bounds, so its caller makes sure the bytes are there.
uint32_t le(const std::string& bytes, size_t at, size_t n)
{
    uint32_t v = 0;
    // The uint8_t cast keeps bytes above 0x7F from being sign-extended. Bytes 0x41 0x01 give 65 +
    // 256 = 321.
    for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    // A text of spaces alone has no first character to cut from, and substr would throw on npos.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::vector<DumpedRecord> dumpTable(const std::string& dbfPath)
{
    std::ifstream in(dbfPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<DumpedRecord> records;
    if (bytes.size() < 32) return records;

    const uint32_t count = le(bytes, 4, 4);
    const uint32_t headerLength = le(bytes, 8, 2);
    const uint32_t recordLength = le(bytes, 10, 2);
    struct Field {
        std::string name;
        uint32_t offset, width;
    };
    std::vector<Field> fields;
    // Field data starts after the deletion flag in byte 0.
    uint32_t offset = 1;
    for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0d'; at += 32) {
        std::string name = bytes.substr(at, 11);
        name = name.substr(0, name.find('\0'));
        const uint32_t width = uint8_t(bytes[at + 16]);
        fields.push_back({name, offset, width});
        offset += width;
    }
    for (uint32_t r = 0; r < count; ++r) {
        const size_t at = size_t(headerLength) + size_t(r) * recordLength;
        // A file shorter than its header's count yields just the records that are there in full.
        if (at + recordLength > bytes.size()) break;
        DumpedRecord record;
        record.deleted = bytes[at] == '*';
        for (const Field& f : fields)
            record.fields[f.name] = trim(bytes.substr(at + f.offset, f.width));
        records.push_back(std::move(record));
    }
    return records;
}

std::map<std::string, DumpedRecord> recordsByKey(const std::string& dbfPath, int* duplicates)
{
    std::map<std::string, DumpedRecord> byKey;
    int repeats = 0;
    for (DumpedRecord& record : dumpTable(dbfPath)) {
        // Copied before the record is moved into the map. The first record with a key stays, later
        // ones are counted.
        const std::string key = record.fields["KEY"];
        if (!byKey.emplace(key, std::move(record)).second) ++repeats;
    }
    if (duplicates) *duplicates = repeats;
    return byKey;
}

}  // namespace vessa::testing
