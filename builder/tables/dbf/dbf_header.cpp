// SPDX-License-Identifier: MIT
// Layout: see docs/table_format.md, "Table header" and "Field descriptor".
#include "dbf/dbf_header.h"

#include <cstring>

#include "dbf/dbf_format.h"
#include "util/byte_coding.h"

namespace tables {

namespace {

// Turns the header bytes of a table file into checked fields and lengths, and builds the same
// bytes for a new table. decode works from the outside in: version, then the lengths against each
// other and the file, then the descriptors, each step relying on the bounds proved before it.
// forNewTable applies the same width rules through fieldProblem, plus stricter ones for names and
// types. Both keep the header block and its first 32 bytes, and encoding patches the current
// count, lengths and flags over those.
bool supportedVersion(uint8_t v)
{
    return v == dbf::kVersionDbase3 || v == dbf::kVersionDbase3Memo ||
           v == dbf::kVersionDbase4Memo || v == dbf::kVersionFoxPro2Memo ||
           v == dbf::kVersionVisualFoxPro;
}

std::string hexByte(uint8_t v)
{
    static const char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[v >> 4] + digits[v & 15];
}

// Width and decimals rules shared by decoding and new tables. Unknown types are
// kept byte for byte, so only the types we encode are held to their rules.
std::string fieldProblem(const FieldInfo& f)
{
    // Returns the end of a sentence that the caller begins with the field's name; an empty string
    // means no problem was found.
    if (f.width == 0) return "has width 0";
    switch (f.type) {
        case 'N':
        case 'F':
            // The 2 stands for the point and one digit before it: width 4 with 2 decimals holds
            // 9.99, width 3 does not.
            if (f.decimals > 0 && f.decimals + 2 > f.width)
                return "has more decimals than its width holds";
            break;
        case 'L':
            if (f.width != 1) return "is logical but not 1 byte wide";
            break;
        case 'D':
            if (f.width != 8) return "is a date but not 8 bytes wide";
            break;
        default:
            break;
    }
    return {};
}

bool validNewName(const std::string& name)
{
    if (name.empty() || name.size() > dbf::kMaxNameLength) return false;
    // Lower-case letters fail here, so the name has to be upper-cased first. decodeDescriptor is
    // looser and checks only the length of a stored name.
    if (!(name[0] >= 'A' && name[0] <= 'Z')) return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

namespace {

// The fixed part's lengths against each other and the file: enough room for
// one field, for the header and for every record the count promises.
Status checkLengths(uint16_t headerLength, uint16_t recordLength, uint32_t recordCount,
                    size_t filler, size_t blockSize, uint64_t fileSize)
{
    // One descriptor and the terminator make 65 bytes, or 328 with the Visual FoxPro backlink.
    const size_t smallest = dbf::kHeaderSize + dbf::kDescriptorSize + 1 + filler;
    if (headerLength < smallest) {
        return Status::corruption("header length " + std::to_string(headerLength) +
                                  " is too small for one field");
    }
    if (headerLength > fileSize) {
        return Status::corruption("header length " + std::to_string(headerLength) +
                                  " runs past the end of the file (" + std::to_string(fileSize) +
                                  " bytes)");
    }
    // decodeFields indexes the block up to headerLength, so the block must really hold that many
    // bytes.
    if (blockSize < headerLength)
        return Status::corruption("header shorter than its stated length");
    // Byte 0 is the deletion flag, so a record with a field of one byte already takes 2.
    if (recordLength < 2) {
        return Status::corruption("record length " + std::to_string(recordLength) +
                                  " leaves no room for a field");
    }
    // Computed in 64 bits, since a damaged count times the record length could wrap in 32 and seem
    // to fit. The end marker is not counted, so a file without one still passes.
    const uint64_t needed = uint64_t(headerLength) + uint64_t(recordCount) * recordLength;
    if (needed > fileSize) {
        return Status::corruption("record count " + std::to_string(recordCount) + " needs " +
                                  std::to_string(needed) + " bytes but the file has " +
                                  std::to_string(fileSize));
    }
    return Status::ok();
}

// One field descriptor at `d`, the `number`th; a dBASE descriptor does not
// store its offset, so fields lie one after the other from `nextOffset`.
Result<FieldInfo> decodeDescriptor(const uint8_t* d, size_t number, uint32_t nextOffset,
                                   uint8_t version, uint16_t recordLength)
{
    FieldInfo f;
    size_t nameLength = 0;
    while (nameLength < dbf::kNameSize && d[nameLength] != 0) ++nameLength;
    // The scan stops at 11 when there is no NUL, and that length is refused too: a name has at
    // most 10 characters and its terminator.
    if (nameLength == 0 || nameLength > dbf::kMaxNameLength) {
        return Status::corruption("field " + std::to_string(number) + " has no valid name");
    }
    f.name = upperAscii(std::string(reinterpret_cast<const char*>(d), nameLength));
    f.type = static_cast<char>(d[dbf::kFieldTypeAt]);
    f.width = d[dbf::kFieldWidthAt];
    f.decimals = d[dbf::kFieldDecimalsAt];
    f.offset = dbf::isVisualFoxPro(version) ? getU32(d + dbf::kFieldOffsetAt) : nextOffset;
    if (const std::string problem = fieldProblem(f); !problem.empty()) {
        return Status::corruption("field " + f.name + " " + problem);
    }
    // Offset 0 would overlay the deletion flag. A field at offset 1 with width 10 just fits a
    // record length of 11. The sum is widened because a stored offset can be close to the 32-bit
    // limit.
    if (f.offset < 1 || uint64_t(f.offset) + f.width > recordLength) {
        return Status::corruption("field " + f.name + " lies outside the record length " +
                                  std::to_string(recordLength));
    }
    return f;
}

// Descriptors run until the 0x0D terminator, which must leave room for the
// filler after it.
Result<std::vector<FieldInfo>> decodeFields(const uint8_t* b, uint16_t headerLength,
                                            uint16_t recordLength, uint8_t version, size_t filler)
{
    std::vector<FieldInfo> fields;
    size_t at = dbf::kHeaderSize;
    uint32_t nextOffset = 1;
    for (;;) {
        if (at >= headerLength) return Status::corruption("field list has no end marker");
        // Tested before asking for 32 more bytes, because the terminator may stand closer than
        // that to the header's end.
        if (b[at] == dbf::kDescriptorEnd) break;
        if (at + dbf::kDescriptorSize > headerLength) {
            return Status::corruption("field descriptor " + std::to_string(fields.size() + 1) +
                                      " runs past the header");
        }
        Result<FieldInfo> field =
            decodeDescriptor(b + at, fields.size() + 1, nextOffset, version, recordLength);
        if (!field.ok()) return field.status();
        // Cannot wrap, as the field was just found to end within the record. Visual FoxPro fields
        // ignore it and use their stored offset.
        nextOffset = field.value().offset + field.value().width;
        fields.push_back(std::move(field).value());
        at += dbf::kDescriptorSize;
    }
    if (fields.empty()) return Status::corruption("table has no fields");
    if (at + 1 + filler > headerLength) {
        return Status::corruption("header length " + std::to_string(headerLength) +
                                  " leaves no room after the field list");
    }
    return fields;
}

}  // namespace

Result<DbfHeader> DbfHeader::decode(const std::string& block, uint64_t fileSize)
{
    if (block.size() < dbf::kHeaderSize || fileSize < dbf::kHeaderSize) {
        return Status::corruption("file too short for a table header (" + std::to_string(fileSize) +
                                  " bytes)");
    }
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    DbfHeader h;
    // Keeps the version, date and reserved bytes, which encodeTableHeader passes on unless
    // setUpdateDate changes the date.
    std::memcpy(h.m_fixed.data(), b, dbf::kHeaderSize);
    const uint8_t version = b[dbf::kVersionAt];
    if (!supportedVersion(version)) {
        return Status::unsupported("table version " + hexByte(version) + " is not supported");
    }
    h.m_recordCount = getU32(b + dbf::kRecordCountAt);
    h.m_headerLength = getU16(b + dbf::kHeaderLengthAt);
    h.m_recordLength = getU16(b + dbf::kRecordLengthAt);
    h.m_flags = b[dbf::kFlagsAt];

    const size_t filler = dbf::isVisualFoxPro(version) ? dbf::kBacklinkSize : 0;
    // Must come before decodeFields, which reads the block with no size check of its own.
    TABLES_RETURN_IF_ERROR(checkLengths(h.m_headerLength, h.m_recordLength, h.m_recordCount, filler,
                                        block.size(), fileSize));
    Result<std::vector<FieldInfo>> fields =
        decodeFields(b, h.m_headerLength, h.m_recordLength, version, filler);
    if (!fields.ok()) return fields.status();
    h.m_layout = RecordLayout(std::move(fields).value(), h.m_recordLength);
    // Cuts off bytes beyond the header, so that encode returns exactly headerLength bytes.
    h.m_block = block.substr(0, h.m_headerLength);
    return h;
}

Result<DbfHeader> DbfHeader::forNewTable(const std::vector<FieldInfo>& fields)
{
    if (fields.empty()) return Status::invalidArgument("a table needs at least one field");
    // The last 2 bytes are the terminator and one zero after it: a single field gives 66. The
    // 16-bit length leaves room for 2046 fields.
    const size_t headerLength = dbf::kHeaderSize + dbf::kDescriptorSize * fields.size() + 2;
    if (headerLength > UINT16_MAX) return Status::invalidArgument("too many fields");
    std::vector<FieldInfo> placed;
    uint32_t offset = 1;
    for (const FieldInfo& field : fields) {
        FieldInfo f = field;
        f.name = upperAscii(f.name);
        if (!validNewName(f.name))
            return Status::invalidArgument("field name '" + f.name + "' is not valid");
        if (std::string("CNFLD").find(f.type) == std::string::npos) {
            return Status::invalidArgument("field " + f.name + " has unsupported type " + f.type);
        }
        if (const std::string problem = fieldProblem(f); !problem.empty()) {
            return Status::invalidArgument("field " + f.name + " " + problem);
        }
        if ((f.type == 'N' || f.type == 'F') && f.width > dbf::kMaxNumericWidth) {
            return Status::invalidArgument("field " + f.name + " is wider than 20 digits");
        }
        if (f.type == 'C' && f.decimals != 0) {
            return Status::invalidArgument("field " + f.name + " is character but has decimals");
        }
        // Names are compared after upper-casing, so two that differ only in case count as the
        // same.
        for (const FieldInfo& other : placed) {
            if (other.name == f.name)
                return Status::invalidArgument("field " + f.name + " appears twice");
        }
        f.offset = offset;
        offset += f.width;
        // After each field the running offset is also the record length so far: widths 10 and 5
        // lie at 1 and 11 and give 16. It has to fit the header's 16 bits.
        if (offset > UINT16_MAX) return Status::invalidArgument("record too long");
        placed.push_back(std::move(f));
    }

    DbfHeader h;
    h.m_fixed[0] = dbf::kVersionDbase3;
    h.m_headerLength = static_cast<uint16_t>(headerLength);
    h.m_recordLength = static_cast<uint16_t>(offset);
    // The zero fill supplies the NULs after each name, the reserved bytes and the byte after the
    // terminator.
    h.m_block.assign(headerLength, '\0');
    auto* b = reinterpret_cast<uint8_t*>(h.m_block.data());
    size_t at = dbf::kHeaderSize;
    for (const FieldInfo& f : placed) {
        std::memcpy(b + at, f.name.data(), f.name.size());
        b[at + dbf::kFieldTypeAt] = static_cast<uint8_t>(f.type);
        b[at + dbf::kFieldWidthAt] = f.width;
        b[at + dbf::kFieldDecimalsAt] = f.decimals;
        at += dbf::kDescriptorSize;
    }
    b[at] = dbf::kDescriptorEnd;
    h.m_layout = RecordLayout(std::move(placed), h.m_recordLength);
    // Needs the version byte set above, which decides how the year is stored. The date is a valid
    // one to start with; DbfFile::create replaces it with today's.
    h.setUpdateDate(1900, 1, 1);
    return h;
}

void DbfHeader::setUpdateDate(int year, int month, int day)
{
    // 2024 becomes 24 for Visual FoxPro and 124 otherwise. The next line clamps to one byte, so
    // 2156 is stored as 255 and a year before 1900 as 0.
    const int stored = dbf::isVisualFoxPro(version()) ? year % 100 : year - 1900;
    m_fixed[dbf::kDateAt] = static_cast<uint8_t>(stored < 0 ? 0 : stored > 255 ? 255 : stored);
    m_fixed[dbf::kDateAt + 1] = static_cast<uint8_t>(month);
    m_fixed[dbf::kDateAt + 2] = static_cast<uint8_t>(day);
}

std::array<uint8_t, 32> DbfHeader::encodeTableHeader() const
{
    std::array<uint8_t, 32> out = m_fixed;
    putU32(out.data() + dbf::kRecordCountAt, m_recordCount);
    putU16(out.data() + dbf::kHeaderLengthAt, m_headerLength);
    putU16(out.data() + dbf::kRecordLengthAt, m_recordLength);
    out[dbf::kFlagsAt] = m_flags;
    return out;
}

std::string DbfHeader::encode() const
{
    // The first 32 bytes of m_block may be out of date, or still zero in a new table, so the
    // current ones are copied over them. The descriptors go out as they were read or built.
    std::string out = m_block;
    const std::array<uint8_t, 32> fixed = encodeTableHeader();
    std::memcpy(out.data(), fixed.data(), fixed.size());
    return out;
}

}  // namespace tables
