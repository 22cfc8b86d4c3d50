// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/journal_reader.h"
#include "tables/status.h"

namespace tables {

// One file as the rollback of a hot journal would leave it, seen in memory:
// its size when the interrupted transaction began, and the original bytes the
// journal holds, laid over what a read finds on disk. Nothing is written.
class RolledBackFile {
public:
    uint64_t size() const { return m_size; }
    // The transaction made the file, and the rollback removes it.
    bool removed() const { return m_removed; }
    // Lays the original bytes over `into`, which holds the file's bytes on disk
    // from `offset` (zeros past its end), `n` bytes long.
    void apply(uint64_t offset, uint8_t* into, size_t n) const;

private:
    friend class RolledBackView;
    struct Piece {
        uint64_t offset;
        const char* bytes;
        size_t length;
    };
    static constexpr uint64_t kBucket = 4096;

    uint64_t m_size = 0;
    bool m_removed = false;
    // Pieces by the 4 KiB stretches they touch, each stretch's pieces in the
    // order recovery writes them: last journaled first, so the oldest wins.
    std::unordered_map<uint64_t, std::vector<Piece>> m_buckets;
};

// A table's files as the next writer will find them once it has rolled back
// the journal that an interrupted commit left: for readers that must see the
// committed state without writing (a lint, a dry run). Holds the journal's
// bytes; files the journal does not name read as they are.
class RolledBackView {
public:
    // Reads the journal, which may speak of the `targets` alone (as recovery).
    static Result<std::unique_ptr<RolledBackView>> read(const std::string& journalPath,
                                                        const std::vector<JournalTarget>& targets);
    // The view of the file at `path`; null when the journal leaves it as it is.
    const RolledBackFile* file(const std::string& path) const;

private:
    RolledBackView() = default;
    JournalContents m_journal;
    std::unordered_map<std::string, RolledBackFile> m_files;
};

}  // namespace tables
