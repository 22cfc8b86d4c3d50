// SPDX-License-Identifier: MIT
// Layout: see docs/table_format.md. Reads the file itself rather than the decoded
// header, so that it sees the bytes opening skips or tolerates.
#include "verify/table_file_verifier.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cdx/cdx_format.h"
#include "dbf/dbf_format.h"
#include "expr/key_expression.h"
#include "tables/record_layout.h"
#include "verify/field_text_check.h"

namespace tables::verify {

namespace {

std::string hexByte(uint8_t v)
{
    // The high four bits pick the first digit and the low four the second, so 26 gives "0x1a".
    static const char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[v >> 4] + digits[v & 15];
}

// Bytes as problems show them: quoted, anything but printable ASCII as \xNN.
std::string shown(const char* bytes, size_t n)
{
    std::string out = "\"";
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The quote and the backslash are escaped as well, so a quote inside the text cannot be
        // taken for its end: the bytes A" come out as "A\x22". The substr drops the "0x" that
        // hexByte puts in front.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            out += char(c);
        else
            out += "\\x" + hexByte(c).substr(2);
    }
    return out + "\"";
}

// Compares ASCII ranges itself, so the answer does not depend on the locale. Lower case passes,
// and a digit passes anywhere but first. The length test comes first because an empty name has no
// name[0] to look at.
bool validName(const char* name, size_t length)
{
    if (length == 0 || length > dbf::kMaxNameLength) return false;
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(name[0])) return false;
    for (size_t i = 1; i < length; ++i)
        if (!letter(name[i]) && !(name[i] >= '0' && name[i] <= '9')) return false;
    return true;
}

// One pass over one table file. Each stage leaves in the members what the next needs: the header's
// lengths and count, then the header bytes, then the field list that the records are checked
// against. A new file needs a new object, since m_fields only grows.
class TableFileCheck {
public:
    TableFileCheck(PagedFile& file, const TableFileChecks& checks, ProblemLog& log)
        : m_file(file), m_checks(checks), m_log(log), m_size(file.size())
    {
    }

    // What is wrong with the table goes to the log and the status stays ok; an error status comes
    // from a failed read. A file too short for the fixed header ends here, as there are no lengths
    // to go on with.
    Status run()
    {
        if (m_size < dbf::kHeaderSize) {
            problem("file of " + std::to_string(m_size) +
                    " bytes is shorter than the 32-byte table header");
            return Status::ok();
        }
        uint8_t fixed[dbf::kHeaderSize];
        TABLES_RETURN_IF_ERROR(m_file.read(0, fixed, sizeof fixed));
        checkTableHeader(fixed);
        m_headerLength = getU16(fixed + dbf::kHeaderLengthAt);
        m_recordLength = getU16(fixed + dbf::kRecordLengthAt);
        m_records = getU32(fixed + dbf::kRecordCountAt);
        // Needs the two lengths and the count set just above. The answer can be lower than the
        // header's count, so that a truncated file still has its whole records checked.
        const uint32_t complete = checkSize();
        // Holds at least the 32 fixed bytes, even when the header length says less, and never more
        // than the file has: length 0 gives 32 bytes, length 2000 in a file of 500 gives 500.
        m_header.resize(
            std::min<uint64_t>(std::max<size_t>(m_headerLength, dbf::kHeaderSize), m_size));
        TABLES_RETURN_IF_ERROR(m_file.read(0, m_header.data(), m_header.size()));
        if (!checkDescriptors()) return Status::ok();
        return checkRecords(complete);
    }

private:
    void problem(std::string text) { m_log.addTable(std::move(text)); }

    void checkTableHeader(const uint8_t* h)
    {
        m_version = h[dbf::kVersionAt];
        if (!dbf::isKnownVersion(m_version))
            problem("version byte " + hexByte(m_version) + " is not a table version");
        const uint8_t* date = h + dbf::kDateAt;
        // The year byte counts from 1900, so 127 is 2027; a day number of 0 is taken as no such
        // date.
        if (julianDay(1900 + date[0], date[1], date[2]) == 0)
            problem("last-update date bytes " + std::to_string(date[0]) + " " +
                    std::to_string(date[1]) + " " + std::to_string(date[2]) + " are not a date");
        for (size_t at = dbf::kReservedAt; at < dbf::kHeaderSize; ++at) {
            if (at == dbf::kFlagsAt || at == dbf::kCodePageAt || h[at] == 0) continue;
            problem("reserved header byte " + std::to_string(at) + " is " + hexByte(h[at]) +
                    ", not zero");
        }
        // Only the structural-index bit is compared, so other bits in the flags byte go
        // unremarked. A mismatch is reported in either direction, but only when the caller asked
        // for this check.
        const bool flagged = (h[dbf::kFlagsAt] & dbf::kFlagStructuralIndex) != 0;
        if (m_checks.indexFlag && flagged != m_checks.indexThere)
            problem(
                flagged
                    ? "flagged as having a structural index, but the index file is missing"
                    : "the index file is there, but the structural-index flag (byte 28) is clear");
    }

    // The size the header gives against the file's; the whole records there are.
    uint32_t checkSize()
    {
        // Computed in 64 bits, because a 32-bit record count times a 16-bit length can exceed 32
        // bits.
        const uint64_t end = uint64_t(m_headerLength) + uint64_t(m_records) * m_recordLength;
        if (m_size < end) {
            // The guards prevent a division by zero and a subtraction that would wrap below zero.
            // With a header of 100 and 10 records of 40, 500 bytes are needed; a file of 250 holds
            // (250 - 100) / 40 = 3 whole records.
            const uint64_t whole = m_recordLength == 0 || m_size < m_headerLength
                                       ? 0
                                       : (m_size - m_headerLength) / m_recordLength;
            problem(std::to_string(m_records) + " records of " + std::to_string(m_recordLength) +
                    " bytes after a header of " + std::to_string(m_headerLength) + " need " +
                    std::to_string(end) + " bytes, the file has " + std::to_string(m_size));
            return uint32_t(std::min<uint64_t>(whole, m_records));
        }
        // A file that stops exactly at the last record has no marker and is accepted. With the
        // records ending at 500, a file of 510 bytes has the marker's place at 500 and 9 bytes too
        // many after it.
        if (m_size > end) {
            uint8_t marker = 0;
            if (!m_file.read(end, &marker, 1).isOk() || marker != dbf::kEndOfFile)
                problem("byte " + std::to_string(end) + " after the last record is " +
                        hexByte(marker) + ", not the end marker 0x1a");
            if (m_size > end + 1)
                problem(std::to_string(m_size - end - 1) + " bytes after the end marker at " +
                        std::to_string(end));
        }
        return m_records;
    }

    // False when the fields cannot be told, and so the records not checked.
    bool checkDescriptors()
    {
        const auto* b = reinterpret_cast<const uint8_t*>(m_header.data());
        const size_t size = m_header.size();
        const bool foxPro = dbf::isVisualFoxProFamily(m_version);
        std::set<std::string> names;
        size_t at = dbf::kHeaderSize;
        // Byte 0 of a record is its deletion flag, so the first field starts at 1. Widths of 8 and
        // 12 put fields at 1 and 9 and leave 21, which must equal the record length.
        uint32_t offset = 1;
        bool ended = false;
        for (; at < size; at += dbf::kDescriptorSize) {
            // Tested before the room for a whole descriptor, since the end mark is a single byte
            // and may be the last one of the header. A descriptor cut short leaves `ended` false
            // and is reported as a missing end mark.
            if (b[at] == dbf::kDescriptorEnd) {
                ended = true;
                break;
            }
            if (at + dbf::kDescriptorSize > size) break;
            offset += checkDescriptor(b + at, offset, foxPro, names);
        }
        if (!ended) {
            problem("no 0x0d after the field descriptors within the header length " +
                    std::to_string(m_headerLength));
            return false;
        }
        if (m_fields.empty()) {
            problem("no field descriptors");
            return false;
        }
        checkAfterDescriptors(b, at, foxPro);
        if (offset != m_recordLength)
            problem("record length " + std::to_string(m_recordLength) + ", the fields add up to " +
                    std::to_string(offset));
        // A wrong but non-zero record length still lets the records be checked; zero must stop
        // here, because checkRecords divides by it.
        return m_recordLength > 0;
    }

    // One field descriptor `d`, its field placed at `offset` of the record;
    // answers the field's width.
    uint32_t checkDescriptor(const uint8_t* d, uint32_t offset, bool foxPro,
                             std::set<std::string>& names)
    {
        const std::string number = "field " + std::to_string(m_fields.size() + 1);
        const auto* name = reinterpret_cast<const char*>(d);
        // Without a NUL, find stops at the end of the name bytes and the length is 11. That also
        // fails validName, so such a name gives two problems.
        const size_t length = size_t(std::find(name, name + dbf::kNameSize, '\0') - name);
        FieldInfo f;
        f.name = std::string(name, length);
        f.type = char(d[dbf::kFieldTypeAt]);
        f.width = d[dbf::kFieldWidthAt];
        f.decimals = d[dbf::kFieldDecimalsAt];
        f.offset = offset;
        // The name joins the messages only when it is valid; otherwise the field's number, counted
        // from 1, identifies it.
        const std::string where = number + (validName(name, length) ? " " + f.name : "");
        if (length == dbf::kNameSize)
            problem(number + ": name has no NUL in its 11 bytes");
        else if (std::any_of(d + length, d + dbf::kNameSize, [](uint8_t c) { return c != 0; }))
            problem(where + ": bytes after the name are not NUL");
        // Only valid names enter the set, and in upper case, so "Rate" after "RATE" counts as used
        // twice.
        if (!validName(name, length))
            problem(number + ": name " + shown(name, length) +
                    " is not 1 to 10 letters, digits or '_'");
        else if (!names.insert(upperAscii(f.name)).second)
            problem(where + ": name used twice");
        checkType(f, where, foxPro ? dbf::kVisualFoxProFieldTypes : dbf::kFieldTypes);
        const uint32_t placed = getU32(d + dbf::kFieldOffsetAt);
        if (placed != 0 && placed != offset)
            problem(where + ": offset word " + std::to_string(placed) +
                    " is neither 0 nor its place " + std::to_string(offset));
        // Skipped for the Visual FoxPro family, whose descriptors use some of these bytes. The
        // first non-zero byte is enough, so a field gives at most one such problem.
        if (!foxPro)
            for (size_t i = dbf::kFieldReservedAt; i < dbf::kDescriptorSize; ++i)
                if (d[i] != 0) {
                    problem(where + ": reserved descriptor byte " + std::to_string(i) +
                            " is not zero");
                    break;
                }
        const uint32_t width = f.width;
        m_fields.push_back(std::move(f));
        return width;
    }

    // The header's length against its descriptors ending at `end`, and the
    // filler after them.
    void checkAfterDescriptors(const uint8_t* b, size_t end, bool foxPro)
    {
        // The extra 1 is the end mark itself. One 32-byte descriptor ends at 64, so the header
        // needs 65 bytes, plus the backlink area in a Visual FoxPro table. That area may hold
        // text, which is why the zero-filler test below leaves those tables out.
        const size_t needed = end + 1 + (foxPro ? dbf::kBacklinkSize : 0);
        if (m_headerLength < needed)
            problem("header length " + std::to_string(m_headerLength) + " is less than the " +
                    std::to_string(needed) + " bytes its descriptors need");
        else if (!foxPro &&
                 std::any_of(b + end + 1, b + std::min<size_t>(m_headerLength, m_header.size()),
                             [](uint8_t c) { return c != 0; }))
            problem("filler after the field descriptors is not zero");
    }

    void checkType(const FieldInfo& f, const std::string& where, const char* types)
    {
        // strchr also finds the string's closing NUL, so a zero type byte would pass as known
        // without its own test. An unknown type returns at once, as no width rule applies to it.
        if (f.type == '\0' || std::strchr(types, f.type) == nullptr) {
            problem(where + ": type " + shown(&f.type, 1) + " is not a field type");
            return;
        }
        if (f.width == 0) problem(where + ": width 0");
        switch (f.type) {
            case 'N':
            case 'F':
                if (f.width > dbf::kMaxNumericWidth)
                    problem(where + ": numeric width " + std::to_string(f.width) + " over " +
                            std::to_string(dbf::kMaxNumericWidth));
                // The 2 stands for the point and one digit before it: width 3 can hold 1 decimal,
                // as in "1.5", but not 2.
                if (f.decimals > 0 && f.decimals + 2 > f.width)
                    problem(where + ": " + std::to_string(f.decimals) +
                            " decimals do not fit width " + std::to_string(f.width));
                // Returns instead of breaking, because the test after the switch would report the
                // decimals that numeric fields may have.
                return;
            case 'L':
                if (f.width != 1) problem(where + ": logical of width " + std::to_string(f.width));
                break;
            case 'D':
                if (f.width != 8) problem(where + ": date of width " + std::to_string(f.width));
                break;
            default:
                break;
        }
        if (f.decimals != 0 && f.type != 'C')
            problem(where + ": decimals on a field of type " + f.type);
    }

    Status checkRecords(uint32_t complete)
    {
        // A field past the record length has no bytes to check; the record
        // length's problem says so already.
        const FieldTextChecks checked(m_fields, m_recordLength);
        // Reads about 64 KB at a time in whole records, so no record is split between reads:
        // records of 40 bytes come 1638 at once. The record length is not zero here, as
        // checkDescriptors has seen to it.
        const size_t perRead = std::max<size_t>(1, (size_t(64) << 10) / m_recordLength);
        std::string chunk;
        for (uint32_t first = 1; first <= complete; first += uint32_t(perRead)) {
            // The last read may be shorter: of 2000 records read 1638 at once, the second read
            // starts at 1639 and takes 362.
            const size_t count = std::min<size_t>(perRead, size_t(complete - first) + 1);
            chunk.resize(count * m_recordLength);
            TABLES_RETURN_IF_ERROR(m_file.read(
                m_headerLength + uint64_t(first - 1) * m_recordLength, chunk.data(), chunk.size()));
            for (size_t i = 0; i < count; ++i)
                checkRecord(first + uint32_t(i), chunk.data() + i * m_recordLength, checked);
        }
        return Status::ok();
    }

    void checkRecord(uint32_t recno, const char* record, const FieldTextChecks& fields)
    {
        if (*record != dbf::kLiveRecord && *record != dbf::kDeletedRecord)
            problem("record " + std::to_string(recno) + ": deletion flag " +
                    hexByte(uint8_t(*record)) + " is neither ' ' nor '*'");
        // Everything in m_found after this call is reported under this record's number, so the
        // call must leave no problems of an earlier record there.
        fields.check(record, m_found);
        for (const FieldTextChecks::Problem& p : m_found)
            problem("record " + std::to_string(recno) + ": field " + p.field->name + " " +
                    shown(record + p.field->offset, p.field->width) + " " + p.why);
    }

    PagedFile& m_file;
    const TableFileChecks& m_checks;
    ProblemLog& m_log;
    // Taken once at construction, so that all checks measure against the same size.
    const uint64_t m_size;
    uint8_t m_version = 0;
    uint16_t m_headerLength = 0;
    uint16_t m_recordLength = 0;
    uint32_t m_records = 0;
    // Starts at byte 0 of the file, so an index into it is also a file offset.
    std::string m_header;
    std::vector<FieldInfo> m_fields;
    std::vector<FieldTextChecks::Problem> m_found;  // reused for every record
};

}  // namespace

Status verifyTableFile(PagedFile& file, const TableFileChecks& checks, ProblemLog& log)
{
    // The checker is a temporary that keeps references to all three arguments, which is sound
    // because run() finishes within this statement. A read error gets the file's path added.
    return TableFileCheck(file, checks, log).run().withContext(file.path());
}

}  // namespace tables::verify
