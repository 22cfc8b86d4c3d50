// SPDX-License-Identifier: MIT
#include "storage/page_originals.h"

#include <algorithm>
#include <cstring>

namespace tables {

PageOriginals::PageOriginals(size_t pageSize)
    : m_pieces(pageSize / kPiece), m_slot(m_pieces, kNotKept)
{
}

void PageOriginals::keep(const uint8_t* page, size_t from, size_t to)
{
    if (from >= to) return;
    for (size_t piece = from / kPiece; piece <= (to - 1) / kPiece && piece < m_pieces; ++piece) {
        if (m_slot[piece] != kNotKept) continue;
        // A page that changes mostly changes a field in each of its records:
        // room for a few of them at once, rather than growing piece by piece.
        constexpr size_t kFirstPieces = 16;
        if (m_bytes.empty()) m_bytes.reserve(kFirstPieces * kPiece);
        // Each new piece goes last, however the writes come: the order is
        // put right once, for changes().
        if (!m_bytes.empty() && piece < m_highest) m_inPageOrder = false;
        m_highest = piece;
        m_slot[piece] = uint16_t(m_bytes.size() / kPiece);
        m_bytes.insert(m_bytes.end(), page + piece * kPiece, page + (piece + 1) * kPiece);
    }
}

bool PageOriginals::sameAs(const uint8_t* page) const
{
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (m_slot[piece] == kNotKept) continue;
        if (std::memcmp(m_bytes.data() + m_slot[piece] * kPiece, page + piece * kPiece, kPiece) !=
            0)
            return false;
    }
    return true;
}

void PageOriginals::putInPageOrder()
{
    if (m_inPageOrder) return;
    std::vector<uint8_t> ordered;
    ordered.reserve(m_bytes.capacity());
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (m_slot[piece] == kNotKept) continue;
        const uint8_t* bytes = m_bytes.data() + m_slot[piece] * kPiece;
        m_slot[piece] = uint16_t(ordered.size() / kPiece);
        ordered.insert(ordered.end(), bytes, bytes + kPiece);
        m_highest = piece;
    }
    m_bytes.swap(ordered);
    m_inPageOrder = true;
}

std::vector<PageOriginals::Change> PageOriginals::changes(const uint8_t* page, size_t limit)
{
    putInPageOrder();
    std::vector<Change> found;
    for (size_t piece = 0; piece < m_pieces; ++piece) {
        if (m_slot[piece] == kNotKept) continue;
        const size_t offset = piece * kPiece;
        const uint8_t* was = m_bytes.data() + m_slot[piece] * kPiece;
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
