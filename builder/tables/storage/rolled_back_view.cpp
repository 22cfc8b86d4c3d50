// SPDX-License-Identifier: MIT
#include "storage/rolled_back_view.h"

#include <algorithm>
#include <cstring>

namespace tables {

// Turns a journal into an overlay of original bytes held in memory. read() loads the journal, then
// records the size of each file it names and sorts the saved ranges into buckets; file() finds one
// overlay by path, and apply() patches a buffer already filled from disk. Pieces point into
// journal bytes the view owns, so an overlay must not outlive its view.
void RolledBackFile::apply(uint64_t offset, uint8_t* into, size_t n) const
{
    const uint64_t end = offset + n;
    const uint64_t first = offset / kBucket;
    // Rounded up, so a read of 4096 bytes at 8192 visits bucket 2 alone.
    const uint64_t last = (end + kBucket - 1) / kBucket;
    for (uint64_t bucket = first; bucket < last; ++bucket) {
        const auto found = m_buckets.find(bucket);
        if (found == m_buckets.end()) continue;
        for (const Piece& piece : found->second) {
            // Only the part of the piece inside both this stretch and the read.
            const uint64_t from = std::max({piece.offset, offset, bucket * kBucket});
            // A piece sits whole in each bucket it touches. Without the clip to this bucket, a
            // newer piece met again in the next one would overwrite older bytes already laid here.
            const uint64_t to =
                std::min({piece.offset + piece.length, end, (bucket + 1) * kBucket});
            if (from >= to) continue;
            std::memcpy(into + (from - offset), piece.bytes + (from - piece.offset),
                        static_cast<size_t>(to - from));
        }
    }
}

Result<std::unique_ptr<RolledBackView>> RolledBackView::read(
    const std::string& journalPath, const std::vector<JournalTarget>& targets)
{
    Result<JournalContents> read = readJournal(journalPath, targets);
    if (!read.ok()) return read.status();
    std::unique_ptr<RolledBackView> view(new RolledBackView());
    view->m_journal = std::move(read).value();
    // Bound after the move, since the pieces keep raw pointers into this data.
    const JournalContents& journal = view->m_journal;
    for (const uint16_t index : journal.order) {
        const JournalContents::File& named = journal.files.at(index);
        RolledBackFile& file = view->m_files[named.path];
        file.m_size = named.size;
        file.m_removed = named.created;
    }
    // Recovery writes the ranges back last to first: the same order here.
    for (auto it = journal.ranges.rbegin(); it != journal.ranges.rend(); ++it) {
        RolledBackFile& file = view->m_files.at(journal.files.at(it->file).path);
        // Bytes past the size the file is cut back to are never read.
        if (it->offset >= file.m_size) continue;
        // With a size of 5000, a range of 4096 bytes at 4096 keeps 904.
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(it->length, file.m_size - it->offset));
        const RolledBackFile::Piece piece{it->offset, journal.data.data() + it->at, length};
        const uint64_t end = it->offset + length;
        // A range of 200 bytes at 4000 ends at 4200, so it goes into buckets 0 and 1.
        for (uint64_t bucket = it->offset / RolledBackFile::kBucket;
             bucket * RolledBackFile::kBucket < end; ++bucket) {
            file.m_buckets[bucket].push_back(piece);
        }
    }
    return view;
}

const RolledBackFile* RolledBackView::file(const std::string& path) const
{
    const auto found = m_files.find(path);
    return found == m_files.end() ? nullptr : &found->second;
}

}  // namespace tables
