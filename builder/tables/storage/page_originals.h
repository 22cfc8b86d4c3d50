// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tables {

// The bytes a changed page held on disk, kept only where it changed: in
// pieces of 32 bytes, each saved when a write first reaches it. A page whose
// changes are a few fields keeps a few pieces, not a copy of itself, so a
// transaction that changes every page of a table costs memory for what it
// changed alone. Pieces that were never reached hold their bytes on disk.
class PageOriginals {
public:
    static constexpr size_t kPiece = 32;

    // For pages of `pageSize` bytes, a whole number of pieces.
    explicit PageOriginals(size_t pageSize);

    // Keeps the bytes [from, to) of `page` not kept yet; `page` must still
    // hold its bytes on disk there (the write has not landed).
    void keep(const uint8_t* page, size_t from, size_t to);
    // Whether `page` holds its bytes on disk again wherever it changed.
    bool sameAs(const uint8_t* page) const;

    // A stretch where the page differs from its bytes on disk.
    struct Change {
        size_t offset;
        const uint8_t* original;  // its bytes on disk, `length` of them
        size_t length;
    };
    // The stretches below `limit` where `page` differs from its bytes on disk,
    // in page order, neighbouring pieces joined into one.
    std::vector<Change> changes(const uint8_t* page, size_t limit) const;

private:
    bool kept(size_t piece) const { return (m_kept[piece / 64] >> (piece % 64)) & 1; }
    // How many pieces before `piece` are kept: where its bytes lie in m_bytes.
    size_t rank(size_t piece) const;

    size_t m_pieces;
    size_t m_highest = 0;          // the last piece kept, when any is
    std::vector<uint64_t> m_kept;  // a bit per piece
    std::vector<uint8_t> m_bytes;  // the kept pieces, in page order
};

}  // namespace tables
