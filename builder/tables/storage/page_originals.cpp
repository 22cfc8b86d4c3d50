// SPDX-License-Identifier: MIT
#include "storage/page_originals.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tables {

// Saves pieces of a page before writes change them, so the page can later be compared with what it
// held. keep() must run before each write; it appends the pieces the write reaches to m_bytes and
// records each one's place in m_slot. sameAs() and changes() look the saved bytes up through
// m_slot, changes() after sorting them by page position. Memory goes back to the pool with the
// size it was taken with.
PageOriginals::PageOriginals(size_t pageSize, OriginalsPool& pool)
    : m_pool(pool),
      m_pieces(pageSize / kPiece),
      m_slot(reinterpret_cast<uint16_t*>(pool.take(m_pieces * sizeof(uint16_t))))
{
    std::fill_n(m_slot, m_pieces, kNotKept);
}

PageOriginals::~PageOriginals()
{
    m_pool.give(reinterpret_cast<uint8_t*>(m_slot), m_pieces * sizeof(uint16_t));
    if (m_bytes != nullptr) m_pool.give(m_bytes, m_room * kPiece);
}

constexpr size_t PageOriginals::ownBytes()
{
    return std::bit_ceil(sizeof(PageOriginals));
}

PageOriginals::Held PageOriginals::make(size_t pageSize, OriginalsPool& pool)
{
    static_assert(alignof(PageOriginals) <= ownBytes(), "a pool block is aligned to its size");
    uint8_t* memory = pool.take(ownBytes());
    try {
        return Held(new (memory) PageOriginals(pageSize, pool));
    } catch (...) {
        // Placement new frees nothing when the constructor throws, so the block is returned here.
        pool.give(memory, ownBytes());
        throw;
    }
}

void PageOriginals::Release::operator()(PageOriginals* originals) const
{
    // The pool reference is read first, as the object is gone once its destructor has run.
    OriginalsPool& pool = originals->m_pool;
    originals->~PageOriginals();
    pool.give(reinterpret_cast<uint8_t*>(originals), ownBytes());
}

// Copies nothing itself: callers fill `bytes` beforehand, because the old memory goes back here,
// sized by the old m_room.
void PageOriginals::moveTo(uint8_t* bytes, size_t room)
{
    if (m_bytes != nullptr) m_pool.give(m_bytes, m_room * kPiece);
    m_bytes = bytes;
    m_room = room;
}

void PageOriginals::keep(const uint8_t* page, size_t from, size_t to)
{
    // An empty range also has to stop here because `to - 1` would wrap at 0.
    if (from >= to) return;
    for (size_t piece = from / kPiece; piece <= (to - 1) / kPiece && piece < m_pieces; ++piece) {
        // The page may already hold changed bytes here, so the first copy must stand.
        if (m_slot[piece] != kNotKept) continue;
        // A page that changes mostly changes a field in each of its records:
        // room for a few of them at once, then twice as much as it fills.
        if (m_kept == m_room) {
            constexpr size_t kFirstPieces = 16;
            // A page of 128 pieces gets room for 16, 32, 64, then 128; one of 8 gets all 8 at
            // once.
            const size_t room = std::min(m_pieces, m_room == 0 ? kFirstPieces : 2 * m_room);
            uint8_t* bytes = m_pool.take(room * kPiece);
            if (m_kept > 0) std::memcpy(bytes, m_bytes, m_kept * kPiece);
            moveTo(bytes, room);
        }
        // Each new piece goes last, however the writes come: the order is
        // put right once, for changes().
        if (m_kept > 0 && piece < m_highest) m_inPageOrder = false;
        m_highest = piece;
        m_slot[piece] = uint16_t(m_kept);
        std::memcpy(m_bytes + m_kept * kPiece, page + piece * kPiece, kPiece);
        ++m_kept;
    }
}

bool PageOriginals::sameAs(const uint8_t* page) const
{
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (m_slot[piece] == kNotKept) continue;
        if (std::memcmp(bytesOf(piece), page + piece * kPiece, kPiece) != 0) return false;
    }
    return true;
}

void PageOriginals::putInPageOrder()
{
    if (m_inPageOrder) return;
    uint8_t* ordered = m_pool.take(m_room * kPiece);
    size_t next = 0;
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (m_slot[piece] == kNotKept) continue;
        std::memcpy(ordered + next * kPiece, bytesOf(piece), kPiece);
        // Changed only after the copy, which finds the old place through it. Pieces kept as 1, 3,
        // 2 go from places 0, 2, 1 to 0, 1, 2.
        m_slot[piece] = uint16_t(next++);
        m_highest = piece;
    }
    moveTo(ordered, m_room);
    m_inPageOrder = true;
}

std::vector<PageOriginals::Change> PageOriginals::changes(const uint8_t* page, size_t limit)
{
    putInPageOrder();
    std::vector<Change> found;
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (m_slot[piece] == kNotKept) continue;
        const size_t offset = piece * kPiece;
        const uint8_t* was = bytesOf(piece);
        if (offset >= limit || std::memcmp(was, page + offset, kPiece) == 0) continue;
        // With a limit of 200, the piece at 192 gives 8 bytes.
        const size_t length = std::min(kPiece, limit - offset);
        // Neighbouring pieces lie next to each other in m_bytes too: one stretch.
        if (!found.empty() && found.back().offset + found.back().length == offset &&
            found.back().original + found.back().length == was) {
            found.back().length += length;
        } else {
            found.push_back({offset, was, length});
        }
    }
    return found;
}

}  // namespace tables
