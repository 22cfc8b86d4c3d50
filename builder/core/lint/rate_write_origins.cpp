// SPDX-License-Identifier: MIT
#include "lint/rate_write_origins.h"

#include "layout/rate_columns.h"

namespace vessa {

namespace {

// The column id takes the low 20 bits of a cell and the key id the bits above, so column ids must
// stay below 1,048,576 or cells of different keys would collide.
constexpr unsigned kColumnBits = 20;

// A 64-bit mix (the finaliser of SplitMix64): every bit of the cell moves
// the part and the slot.
uint64_t mixed(uint64_t cell)
{
    cell ^= cell >> 30;
    cell *= 0xbf58476d1ce4e5b9ULL;
    cell ^= cell >> 27;
    cell *= 0x94d049bb133111ebULL;
    return cell ^ (cell >> 31);
}

}  // namespace

uint32_t RateWriteOrigins::columnId(std::string_view column)
{
    // The size test covers the first call, when no column exists yet and m_lastColumn is already
    // 0.
    if (m_lastColumn < m_columns.size() && m_columns[m_lastColumn] == column) return m_lastColumn;
    for (uint32_t id = 0; id < m_columns.size(); ++id)
        if (m_columns[id] == column) return m_lastColumn = id;
    m_columns.emplace_back(column);
    return m_lastColumn = static_cast<uint32_t>(m_columns.size() - 1);
}

std::optional<RateOrigin> RateWriteOrigins::note(std::string_view column, std::string_view key,
                                                 RateOrigin origin)
{
    const uint32_t columnNumber = columnId(column);
    if (const std::optional<uint32_t> number = shortRateKeyNumber(key))
        return noteNumbered(columnNumber, *number, origin);
    return noteOther(columnNumber, key, origin);
}

std::optional<RateOrigin> RateWriteOrigins::noteNumbered(uint32_t column, uint32_t number,
                                                         RateOrigin origin)
{
    // Column ids are handed out in sequence from 0, so they serve directly as indexes here.
    if (column >= m_numbered.size()) m_numbered.resize(size_t(column) + 1);
    std::vector<std::unique_ptr<Stretch>>& stretches = m_numbered[column];
    // Rounds up, so a last, partly used stretch still has its pointer.
    if (stretches.empty()) stretches.resize((kShortRateKeys + kStretch - 1) / kStretch);
    std::unique_ptr<Stretch>& stretch = stretches[number / kStretch];
    if (!stretch) stretch = std::make_unique<Stretch>();
    // Number 5000, for example, is entry 904 of stretch 1.
    Numbered& at = (*stretch)[number % kStretch];
    const Numbered before = at;
    // Storing the file plus 1 keeps file 0 distinct from an entry never written.
    at = {origin.file + 1, origin.line};
    if (before.filePlusOne == 0) {
        ++m_numberedCount;
        return std::nullopt;
    }
    return RateOrigin{before.filePlusOne - 1, before.line};
}

std::optional<RateOrigin> RateWriteOrigins::noteOther(uint32_t column, std::string_view key,
                                                      RateOrigin origin)
{
    // Key id 2 with column 3 gives 2 * 1048576 + 3 + 1 = 2097156; the added 1 keeps key 0, column
    // 0 from looking like an empty slot.
    const uint64_t cell = ((uint64_t(m_keys.idOf(key)) << kColumnBits) | column) + 1;
    const uint64_t hash = mixed(cell);
    // The top 8 bits pick one of the 256 parts, the low bits the slot within it.
    Part& part = m_parts[hash >> 56];
    // Growing before the search guarantees an empty slot, without which the probe below might not
    // end. With 64 slots, a part holding 48 grows on the next call, even if that cell is already
    // there.
    if (4 * (part.used + 1) > 3 * part.slots.size()) grow(part);
    const size_t mask = part.slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Entry& entry = part.slots[at];
        if (entry.cell == cell) {
            const RateOrigin before = entry.origin;
            entry.origin = origin;
            return before;
        }
        if (entry.cell == 0) {
            entry = {cell, origin};
            ++part.used;
            return std::nullopt;
        }
    }
}

void RateWriteOrigins::grow(Part& part)
{
    // The slot count must stay a power of two for the mask to work.
    std::vector<Entry> slots(part.slots.empty() ? 64 : part.slots.size() * 2);
    const size_t mask = slots.size() - 1;
    for (const Entry& entry : part.slots) {
        if (entry.cell == 0) continue;
        // Slots depend on the mask, so each entry is placed anew; cells are unique, so only an
        // empty slot is sought.
        size_t at = mixed(entry.cell) & mask;
        while (slots[at].cell != 0) at = (at + 1) & mask;
        slots[at] = entry;
    }
    part.slots = std::move(slots);
}

// Counts distinct pairs of key and column; writing one again adds nothing.
size_t RateWriteOrigins::size() const
{
    size_t count = m_numberedCount;
    for (const Part& part : m_parts) count += part.used;
    return count;
}

}  // namespace vessa
