// SPDX-License-Identifier: MIT
#include "storage/page_originals.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tables {

PageOriginals::PageOriginals(size_t pageSize)
    : m_pieces(pageSize / kPiece), m_kept((m_pieces + 63) / 64, 0)
{
}

size_t PageOriginals::rank(size_t piece) const
{
    size_t before = 0;
    for (size_t word = 0; word < piece / 64; ++word) before += size_t(std::popcount(m_kept[word]));
    const uint64_t below = (uint64_t(1) << (piece % 64)) - 1;
    return before + size_t(std::popcount(m_kept[piece / 64] & below));
}

void PageOriginals::keep(const uint8_t* page, size_t from, size_t to)
{
    if (from >= to) return;
    for (size_t piece = from / kPiece; piece <= (to - 1) / kPiece && piece < m_pieces; ++piece) {
        if (kept(piece)) continue;
        // Writes mostly come in page order: a piece after every kept one goes
        // last, without counting the others.
        const bool last = m_bytes.empty() || piece > m_highest;
        const auto at =
            last ? m_bytes.end() : m_bytes.begin() + std::ptrdiff_t(rank(piece) * kPiece);
        m_bytes.insert(at, page + piece * kPiece, page + (piece + 1) * kPiece);
        m_kept[piece / 64] |= uint64_t(1) << (piece % 64);
        if (last) m_highest = piece;
    }
}

bool PageOriginals::sameAs(const uint8_t* page) const
{
    const uint8_t* original = m_bytes.data();
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (!kept(piece)) continue;
        if (std::memcmp(original, page + piece * kPiece, kPiece) != 0) return false;
        original += kPiece;
    }
    return true;
}

std::vector<PageOriginals::Change> PageOriginals::changes(const uint8_t* page, size_t limit) const
{
    std::vector<Change> found;
    const uint8_t* original = m_bytes.data();
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (!kept(piece)) continue;
        const size_t offset = piece * kPiece;
        const uint8_t* was = original;
        original += kPiece;
        if (offset >= limit || std::memcmp(was, page + offset, kPiece) == 0) continue;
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
