// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/originals_pool.h"

namespace tables {

// The bytes a changed page held on disk, kept only where it changed: in
// pieces of 32 bytes, each saved when a write first reaches it. A page whose
// changes are a few fields keeps a few pieces, not a copy of itself, so a
// transaction that changes every page of a table costs memory for what it
// changed alone. Pieces that were never reached hold their bytes on disk.
// Its memory comes from the file's pool and goes back there.
class PageOriginals {
public:
    static constexpr size_t kPiece = 32;

    // For pages of `pageSize` bytes, a whole number of pieces that is a
    // power of two; `pool` is the file's and outlives this.
    PageOriginals(size_t pageSize, OriginalsPool& pool);
    ~PageOriginals();
    PageOriginals(const PageOriginals&) = delete;
    PageOriginals& operator=(const PageOriginals&) = delete;

    // Gives one made by make() back to its pool.
    struct Release {
        void operator()(PageOriginals* originals) const;
    };
    using Held = std::unique_ptr<PageOriginals, Release>;
    // One in the pool's memory too: a file holds a pointer per cached page,
    // and the originals only for those that changed.
    static Held make(size_t pageSize, OriginalsPool& pool);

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
    // in page order, neighbouring pieces joined into one. Valid until the
    // next keep().
    std::vector<Change> changes(const uint8_t* page, size_t limit);

private:
    static constexpr uint16_t kNotKept = UINT16_MAX;
    // Its own pool block: a power of two that holds it.
    static constexpr size_t ownBytes();
    // Lays the kept pieces out in page order, as changes() hands them on.
    void putInPageOrder();

    const uint8_t* bytesOf(size_t piece) const { return m_bytes + m_slot[piece] * kPiece; }
    // Room for `room` pieces from the pool, the first m_kept of them copied
    // from m_bytes, which goes back.
    void moveTo(uint8_t* bytes, size_t room);

    OriginalsPool& m_pool;
    size_t m_pieces;
    // By piece: which kept piece of m_bytes holds its bytes, kNotKept when
    // none. Pieces are kept in the order writes reach them.
    uint16_t* m_slot;
    uint8_t* m_bytes = nullptr;  // room for m_room pieces, m_kept of them used
    size_t m_room = 0;
    size_t m_kept = 0;
    size_t m_highest = 0;       // the piece kept last, when in page order
    bool m_inPageOrder = true;  // whether m_bytes holds the pieces in page order
};

}  // namespace tables
