// SPDX-License-Identifier: MIT
#include "readback/rate_key_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tables/table.h"

namespace vessa {

namespace {

// Walks the live records of a rate table key by key, giving each key's first record and the number
// of records that share it. One walk follows the table's tag and holds a single key at a time; the
// other reads every key up front and sorts them. The tag walk stops with an unsupported status at
// a key the tag may order differently, and the sorted walk has no such limit. Both move the
// table's current record and keep references to the table and the fields, which must outlive them.
constexpr unsigned char kBlank = ' ';

tables::Status unreadable(const tables::Table& table, uint32_t recno)
{
    return tables::Status::corruption(table.path() + ": record " + std::to_string(recno) +
                                      " cannot be read");
}

// Between calls the table stands on the entry where the last key ended, so nothing else may move
// it until the walk is over.
class TagKeyOrder final : public RateKeyOrder {
public:
    TagKeyOrder(tables::Table& table, const RateRecordFields& fields)
        : m_table(table), m_fields(fields)
    {
    }

    tables::Result<bool> next(KeyedRecord& next) override
    {
        // The tag holds deleted records too; a key's entries lie together, by record number.
        const tables::Result<bool> found = firstLive();
        if (!found.ok() || !found.value()) return found;
        // Copied before the steps below move the table to another record. With entries 3, 7
        // (deleted) and 9 under one key, the result is record 3 with 2 holders.
        next.key.assign(m_table.text(m_fields.key()));
        next.recno = m_table.recno();
        next.holders = 1;
        next.bytes.assign(m_table.record());
        for (;;) {
            const tables::Result<bool> moved = step();
            if (!moved.ok()) return moved;
            // The tag has ended but this key is complete, so it is still handed over; the next
            // call returns false.
            if (!moved.value()) return true;
            if (m_table.text(m_fields.key()) != next.key) return true;
            if (!m_table.isDeleted()) ++next.holders;
        }
    }

private:
    // Moves to the first entry, or on from the one the last key stopped at,
    // until a live record is current; false past the last entry.
    tables::Result<bool> firstLive()
    {
        if (!m_started) {
            m_started = true;
            const tables::Result<bool> top = checked(m_table.top());
            if (!top.ok()) return top;
            m_atEntry = top.value();
        }
        // The entry the last key stopped at may itself be deleted, as may any number after it.
        while (m_atEntry && m_table.isDeleted()) {
            const tables::Result<bool> moved = step();
            if (!moved.ok()) return moved;
        }
        return m_atEntry;
    }

    // `m_atEntry` is also false after a failed move. A further call would then report the end, not
    // the error, so the caller must stop at the first failure.
    tables::Result<bool> step()
    {
        const tables::Result<bool> moved = checked(m_table.skip(1));
        m_atEntry = moved.ok() && moved.value();
        return moved;
    }

    // The move's record, refused when its key has a byte that blanks sort after.
    tables::Result<bool> checked(tables::Result<bool> moved)
    {
        if (!moved.ok() || !moved.value()) return moved;
        const std::string_view record = m_table.record();
        if (record.empty()) return unreadable(m_table, m_table.recno());
        const tables::FieldInfo& key = m_fields.key();
        const std::string_view bytes = record.substr(key.offset, key.width);
        // The tag compares keys padded with blanks: "A" becomes "A ", which sorts after "A"
        // followed by byte 1, though "A" alone comes first. The cast keeps bytes from 128 up from
        // counting as negative where char is signed.
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) < kBlank; }))
            return tables::Status::unsupported(m_table.path() +
                                               ": a key holds a byte the tag orders otherwise");
        return true;
    }

    tables::Table& m_table;
    const RateRecordFields& m_fields;
    bool m_started = false;
    bool m_atEntry = false;
};

// Each live record's key, padded with NULs to the field's width: in that form
// plain byte order is the order of the keys without their trailing blanks.
class SortedKeyOrder final : public RateKeyOrder {
public:
    SortedKeyOrder(tables::Table& table, const RateRecordFields& fields)
        : m_table(table), m_fields(fields), m_width(fields.key().width)
    {
    }

    // Must run once, before the first `next()`. Deleted records are passed over, so entry numbers
    // and record numbers drift apart; `m_recnos` leads from one to the other.
    tables::Status readKeys()
    {
        m_keys.reserve(size_t(m_table.recordCount()) * m_width);
        for (uint32_t recno = 1; recno <= m_table.recordCount(); ++recno) {
            const tables::Result<bool> moved = m_table.go(recno);
            if (!moved.ok()) return moved.status();
            if (!moved.value()) return unreadable(m_table, recno);
            if (m_table.isDeleted()) continue;
            const std::string_view key = m_table.text(m_fields.key());
            m_keys.append(key);
            // With a width of 5, "AB" is kept as "AB" and three NULs, and so sorts before "AB1".
            // Equal widths also let `keyAt` find an entry by multiplication.
            m_keys.append(m_width - key.size(), '\0');
            m_recnos.push_back(recno);
        }
        // Entries are sorted by number, leaving the keys in place. If record 1 holds B, 2 is
        // deleted and 3 holds A, `m_recnos` is {1, 3} and `m_order` becomes {1, 0}, so record 3
        // comes first.
        m_order.resize(m_recnos.size());
        std::iota(m_order.begin(), m_order.end(), 0u);
        // Stable: records of one key stay in record order.
        std::stable_sort(m_order.begin(), m_order.end(), [this](uint32_t a, uint32_t b) {
            return std::memcmp(keyAt(a), keyAt(b), m_width) < 0;
        });
        return tables::Status::ok();
    }

    tables::Result<bool> next(KeyedRecord& next) override
    {
        if (m_at == m_order.size()) return false;
        const uint32_t first = m_order[m_at];
        // Entries from `m_at` up to `end` share one key. The stable sort makes the first of them
        // the one with the lowest record number.
        size_t end = m_at + 1;
        while (end < m_order.size() && std::memcmp(keyAt(m_order[end]), keyAt(first), m_width) == 0)
            ++end;
        next.recno = m_recnos[first];
        next.holders = uint32_t(end - m_at);
        m_at = end;
        // Only the keys were kept, so the record is read a second time for its bytes. Going by
        // number, this walk does not mind where the table stood before.
        const tables::Result<bool> moved = m_table.go(next.recno);
        if (!moved.ok()) return moved;
        if (!moved.value()) return unreadable(m_table, next.recno);
        next.key.assign(m_table.text(m_fields.key()));
        next.bytes.assign(m_table.record());
        return true;
    }

private:
    const char* keyAt(uint32_t entry) const { return m_keys.data() + size_t(entry) * m_width; }

    tables::Table& m_table;
    const RateRecordFields& m_fields;
    size_t m_width;
    std::string m_keys;              // entry i's key at i * width
    std::vector<uint32_t> m_recnos;  // entry i's record
    std::vector<uint32_t> m_order;   // the entries by key
    size_t m_at = 0;
};

class NoKeyOrder final : public RateKeyOrder {
public:
    tables::Result<bool> next(KeyedRecord&) override { return false; }
};

}  // namespace

std::unique_ptr<RateKeyOrder> noKeyOrder()
{
    return std::make_unique<NoKeyOrder>();
}

std::unique_ptr<RateKeyOrder> tagKeyOrder(tables::Table& table, const RateRecordFields& fields)
{
    return std::make_unique<TagKeyOrder>(table, fields);
}

tables::Result<std::unique_ptr<RateKeyOrder>> sortedKeyOrder(tables::Table& table,
                                                             const RateRecordFields& fields)
{
    auto order = std::make_unique<SortedKeyOrder>(table, fields);
    // The keys are read and sorted before the order is handed out, so a record that cannot be read
    // fails here and not midway through the walk.
    TABLES_RETURN_IF_ERROR(order->readKeys());
    return std::unique_ptr<RateKeyOrder>(std::move(order));
}

}  // namespace vessa
