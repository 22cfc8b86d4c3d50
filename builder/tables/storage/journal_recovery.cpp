// SPDX-License-Identifier: MIT
// Layout: see docs/storage_format.md, "Rollback journal", and journal_format.h.
#include "storage/journal_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "storage/journal_format.h"
#include "tables/file_io.h"
#include "util/byte_coding.h"
#include "util/crc32.h"

namespace tables {

namespace {

using namespace journal;

// A file the journal holds changes of, as the caller named it.
struct Restored {
    std::string path;
    uint64_t size = 0;     // when the transaction began
    bool created = false;  // and the caller lets it be removed
    int fd = -1;
};

// One range of original bytes, where it lies in the journal's data.
struct Range {
    uint16_t file;
    uint64_t offset;
    size_t at;
    size_t length;
};

// What the valid part of a journal says.
struct Contents {
    std::unordered_map<uint16_t, Restored> files;
    std::vector<uint16_t> order;  // the files in the order they were named
    std::vector<Range> ranges;
};

std::string errnoText()
{
    return std::strerror(errno);
}

// A name read from a journal, fit to be shown: other bytes become '?'.
std::string printable(const std::string& name)
{
    std::string shown = name.substr(0, 64);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    }
    return shown;
}

// Reads the records in order up to the first whose frame or checksum does not
// hold: a torn or foreign tail ends the valid part, since every batch is
// synced before the pages it protects are written.
Result<Contents> readContents(const std::string& journalPath, const std::string& data,
                              const std::vector<JournalRecovery::Target>& allowed)
{
    Contents contents;
    const bool valid =
        data.size() >= sizeof kMagic && data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0;
    size_t at = sizeof kMagic;
    while (valid && at + kFrameSize <= data.size()) {
        const uint32_t length = getLittle<uint32_t>(data.data() + at + kLengthAt);
        const uint32_t crc = getLittle<uint32_t>(data.data() + at + kCrcAt);
        if (length < kBytesAt || length > data.size() - at - kFrameSize) break;
        const size_t body = at + kFrameSize;
        if (crc32c(data.data() + body, length, 0) != crc) break;
        at = body + length;
        const uint8_t kind = uint8_t(data[body + kKindAt]);
        const uint16_t index = getLittle<uint16_t>(data.data() + body + kFileIndexAt);
        if (kind == kFileRecord && length > kNameAt && contents.files.count(index) == 0) {
            const std::string name = data.substr(body + kNameAt, length - kNameAt);
            const auto known =
                std::find_if(allowed.begin(), allowed.end(),
                             [&](const auto& target) { return recordedName(target.path) == name; });
            if (known == allowed.end()) {
                return Status::corruption(journalPath + ": names the file \"" + printable(name) +
                                          "\", which is not part of this table; not recovered");
            }
            Restored& file = contents.files[index];
            file.path = known->path;
            file.size = getLittle<uint64_t>(data.data() + body + kSizeAt);
            file.created = known->mayRemove && data[body + kCreatedAt] != 0;
            contents.order.push_back(index);
        } else if (kind == kPageRecord && contents.files.count(index) != 0) {
            contents.ranges.push_back({index, getLittle<uint64_t>(data.data() + body + kOffsetAt),
                                       body + kBytesAt, length - kBytesAt});
        } else {
            break;
        }
    }
    return contents;
}

// Every file is opened before any is written, so a file that cannot be
// opened (a link among them) stops recovery with nothing changed.
Status openFiles(Contents& contents)
{
    for (uint16_t index : contents.order) {
        Restored& file = contents.files[index];
        file.fd = ::open(file.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (file.fd < 0 && errno != ENOENT) {
            return Status::ioError(file.path + ": cannot open to restore it: " + errnoText());
        }
    }
    return Status::ok();
}

// Backwards, so that where a range was saved twice (its page left the cache
// in between) the first, truly original bytes are the ones that stay.
Status writeRangesBack(const Contents& contents, const std::string& data)
{
    for (auto it = contents.ranges.rbegin(); it != contents.ranges.rend(); ++it) {
        const Restored& file = contents.files.at(it->file);
        if (file.fd >= 0 && !io::writeAt(file.fd, data.data() + it->at, it->length, it->offset)) {
            return Status::ioError(file.path + ": cannot restore: " + errnoText());
        }
    }
    return Status::ok();
}

// Cuts each file back to its size when the transaction began (a file it
// created and may remove goes), and syncs it.
Status restoreSizes(const Contents& contents)
{
    for (uint16_t index : contents.order) {
        const Restored& file = contents.files.at(index);
        if (file.fd < 0) continue;
        if (file.created) {
            if (!io::removeFile(file.path.c_str()))
                return Status::ioError(file.path + ": cannot remove: " + errnoText());
        } else if (!io::truncateFile(file.fd, file.size) || !io::syncFile(file.fd)) {
            return Status::ioError(file.path + ": cannot restore: " + errnoText());
        }
    }
    return Status::ok();
}

void closeFiles(Contents& contents)
{
    for (auto& [index, file] : contents.files) {
        if (file.fd >= 0) ::close(file.fd);
        file.fd = -1;
    }
}

}  // namespace

bool JournalRecovery::isHot(const std::string& journalPath)
{
    struct stat st {};
    return ::stat(journalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status JournalRecovery::recover(const std::string& journalPath, const std::vector<Target>& targets)
{
    if (!isHot(journalPath)) return Status::ok();
    std::ifstream in(journalPath, std::ios::binary);
    if (!in) return Status::ioError(journalPath + ": cannot read journal");
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Result<Contents> read = readContents(journalPath, data, targets);
    if (!read.ok()) return read.status();
    Contents& contents = read.value();
    Status status = openFiles(contents);
    if (status.isOk()) status = writeRangesBack(contents, data);
    if (status.isOk()) status = restoreSizes(contents);
    closeFiles(contents);
    if (!status.isOk()) return status;
    if (!io::removeFile(journalPath.c_str())) {
        return Status::ioError(journalPath + ": cannot remove journal: " + errnoText());
    }
    return Status::ok();
}

}  // namespace tables
