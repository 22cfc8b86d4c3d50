// SPDX-License-Identifier: MIT
// Layout: see docs/storage_format.md, "Rollback journal", and journal_format.h.
#include "storage/journal_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "storage/journal_format.h"
#include "util/byte_coding.h"
#include "util/crc32.h"

namespace tables {

namespace {

using namespace journal;

// A name read from a journal, fit to be shown: other bytes become '?'.
std::string printable(const std::string& name)
{
    // The length of the name comes from the journal, so the text shown is capped at 64 bytes.
    std::string shown = name.substr(0, 64);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    }
    return shown;
}

// Expects contents.data to be loaded and fills the rest from it. A journal that is empty, too
// short or starts with other bytes than kMagic gives ok with no files and no ranges, just as one
// without records does.
Status readRecords(const std::string& journalPath, const std::vector<JournalTarget>& allowed,
                   JournalContents& contents)
{
    const std::string& data = contents.data;
    const bool valid =
        data.size() >= sizeof kMagic && data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0;
    size_t at = sizeof kMagic;
    while (valid && at + kFrameSize <= data.size()) {
        const uint32_t length = getLittle<uint32_t>(data.data() + at + kLengthAt);
        const uint32_t crc = getLittle<uint32_t>(data.data() + at + kCrcAt);
        // The loop condition keeps the subtraction from wrapping below zero. At least kBytesAt
        // bytes let the kind, index and offset be read without further checks. A file record for
        // "a.dbf" has length 12 + 5 = 17, so one at 8 has its body at 16 and the next record at
        // 33.
        if (length < kBytesAt || length > data.size() - at - kFrameSize) break;
        const size_t body = at + kFrameSize;
        if (crc32c(data.data() + body, length, 0) != crc) break;
        at = body + length;
        const uint8_t kind = uint8_t(data[body + kKindAt]);
        const uint16_t index = getLittle<uint16_t>(data.data() + body + kFileIndexAt);
        // An index is named once: a second file record for it matches neither branch and ends the
        // valid part, as does a range whose file was not named before it.
        if (kind == kFileRecord && length > kNameAt && contents.files.count(index) == 0) {
            const std::string name = data.substr(body + kNameAt, length - kNameAt);
            const auto known =
                std::find_if(allowed.begin(), allowed.end(),
                             [&](const auto& target) { return recordedName(target.path) == name; });
            if (known == allowed.end()) {
                return Status::corruption(journalPath + ": names the file \"" + printable(name) +
                                          "\", which is not part of this table; not recovered");
            }
            JournalContents::File& file = contents.files[index];
            // The path is the caller's; the journal's name only selects among the targets, by the
            // last part of their paths.
            file.path = known->path;
            file.size = getLittle<uint64_t>(data.data() + body + kSizeAt);
            file.created = known->mayRemove && data[body + kCreatedAt] != 0;
            contents.order.push_back(index);
        } else if (kind == kPageRecord && contents.files.count(index) != 0) {
            // The bytes are kept as a position in data, not a pointer, so the range still holds
            // after contents is moved to the caller.
            contents.ranges.push_back({index, getLittle<uint64_t>(data.data() + body + kOffsetAt),
                                       body + kBytesAt, length - kBytesAt});
        } else {
            break;
        }
    }
    return Status::ok();
}

}  // namespace

Result<JournalContents> readJournal(const std::string& journalPath,
                                    const std::vector<JournalTarget>& targets)
{
    std::ifstream in(journalPath, std::ios::binary);
    // A journal that cannot be opened, even because it does not exist, is an error here, unlike an
    // empty one.
    if (!in) return Status::ioError(journalPath + ": cannot read journal");
    JournalContents contents;
    contents.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::ioError(journalPath + ": cannot read journal");
    TABLES_RETURN_IF_ERROR(readRecords(journalPath, targets, contents));
    return contents;
}

}  // namespace tables
