// SPDX-License-Identifier: MIT
#include "readback/rate_table_comparison.h"

namespace vessa {

namespace {

// A key's place in the walk: below zero while the old table's key comes first.
int order(const KeyedRecord* oldRecord, const KeyedRecord* newRecord)
{
    if (newRecord == nullptr) return -1;
    if (oldRecord == nullptr) return 1;
    return oldRecord->key.compare(newRecord->key);
}

// The next key of `order` into `record`; null past the last.
tables::Result<const KeyedRecord*> advance(RateKeyOrder& order, KeyedRecord& record)
{
    const tables::Result<bool> moved = order.next(record);
    if (!moved.ok()) return moved.status();
    return moved.value() ? &record : nullptr;
}

std::string_view fieldBytes(const KeyedRecord& record, const tables::FieldInfo& field)
{
    return std::string_view(record.bytes).substr(field.offset, field.width);
}

bool blank(std::string_view bytes)
{
    return bytes.find_first_not_of(' ') == std::string_view::npos;
}

// Whether one column holds the same rate in two records by its bytes alone:
// the column has one shape in both tables and the same bytes, or is blank in
// the one table that has it. False only says that its numbers must be
// compared.
bool sameRateBytes(const KeyedRecord& oldRecord, const KeyedRecord& newRecord,
                   const ColumnPair& column, const std::vector<tables::FieldInfo>& oldFields,
                   const std::vector<tables::FieldInfo>& newFields)
{
    if (column.oldIndex == kNoColumn)
        return blank(fieldBytes(newRecord, newFields[column.newIndex]));
    const tables::FieldInfo& oldField = oldFields[column.oldIndex];
    if (column.newIndex == kNoColumn) return blank(fieldBytes(oldRecord, oldField));
    const tables::FieldInfo& newField = newFields[column.newIndex];
    return oldField.type == newField.type && oldField.width == newField.width &&
           oldField.decimals == newField.decimals &&
           fieldBytes(oldRecord, oldField) == fieldBytes(newRecord, newField);
}

}  // namespace

RateTableComparison::RateTableComparison(std::unique_ptr<KeyedRateTable> oldTable,
                                         std::unique_ptr<KeyedRateTable> newTable)
    : m_old(std::move(oldTable)), m_new(std::move(newTable))
{
    m_columns = pairColumns(m_old->columns(), m_new->columns(), m_outline);
}

tables::Result<std::unique_ptr<RateTableComparison>> RateTableComparison::compare(
    std::unique_ptr<KeyedRateTable> oldTable, std::unique_ptr<KeyedRateTable> newTable)
{
    std::unique_ptr<RateTableComparison> comparison(
        new RateTableComparison(std::move(oldTable), std::move(newTable)));
    // A tag that cannot give every key in order is left for the sorted keys,
    // and the walk starts again; nothing of it has been said yet.
    tables::Status walked = comparison->walk();
    while (walked.isUnsupported() && comparison->m_leftTag) walked = comparison->walk();
    if (!walked.isOk()) return walked;
    TABLES_RETURN_IF_ERROR(comparison->settle());
    return comparison;
}

tables::Status RateTableComparison::walk()
{
    m_leftTag = false;
    for (ColumnTally& tally : m_outline.tallies) {
        tally.rose = tally.fell = tally.appeared = tally.vanished = 0;
        tally.largestPercent.reset();
    }
    m_onlyInOld.clear();
    m_onlyInNew.clear();
    m_repeatedInOld.clear();
    m_repeatedInNew.clear();
    m_changed.clear();
    auto oldOrder = m_old->keyOrder();
    if (!oldOrder.ok()) return oldOrder.status();
    auto newOrder = m_new->keyOrder();
    if (!newOrder.ok()) return newOrder.status();
    return walkThrough(*oldOrder.value(), *newOrder.value());
}

tables::Status RateTableComparison::walkThrough(RateKeyOrder& oldOrder, RateKeyOrder& newOrder)
{
    KeyedRecord oldAt;
    KeyedRecord newAt;
    auto oldRecord = advance(oldOrder, oldAt);
    auto newRecord = advance(newOrder, newAt);
    while (oldRecord.ok() && newRecord.ok() && (oldRecord.value() || newRecord.value())) {
        const int place = order(oldRecord.value(), newRecord.value());
        if (place < 0) {
            takeOnlyOne(oldAt, true);
        } else if (place > 0) {
            takeOnlyOne(newAt, false);
        } else {
            if (oldAt.holders > 1) m_repeatedInOld.push_back(oldAt.recno);
            if (newAt.holders > 1) m_repeatedInNew.push_back(newAt.recno);
            if (!sameRatesByBytes(oldAt, newAt)) m_changed.emplace_back(oldAt.recno, newAt.recno);
        }
        if (place <= 0) oldRecord = advance(oldOrder, oldAt);
        if (place >= 0) newRecord = advance(newOrder, newAt);
    }
    if (!oldRecord.ok()) return leaveTagAfter(oldRecord.status(), *m_old);
    return newRecord.ok() ? tables::Status::ok() : leaveTagAfter(newRecord.status(), *m_new);
}

tables::Status RateTableComparison::leaveTagAfter(tables::Status why, KeyedRateTable& table)
{
    if (why.isUnsupported() && table.throughTag()) {
        table.leaveTag();
        m_leftTag = true;
    }
    return why;
}

bool RateTableComparison::sameRatesByBytes(const KeyedRecord& oldRecord,
                                           const KeyedRecord& newRecord) const
{
    for (const ColumnPair& column : m_columns)
        if (!sameRateBytes(oldRecord, newRecord, column, m_old->rateFields(), m_new->rateFields()))
            return false;
    return true;
}

tables::Status RateTableComparison::readPair(uint32_t oldRecno, uint32_t newRecno,
                                             KeyedRecord& oldAt, KeyedRecord& newAt)
{
    TABLES_RETURN_IF_ERROR(m_old->readBytesAgain(oldRecno, oldAt));
    TABLES_RETURN_IF_ERROR(m_new->readBytesAgain(newRecno, newAt));
    oldAt.rates.assign(m_old->columns().size(), std::nullopt);
    newAt.rates.assign(m_new->columns().size(), std::nullopt);
    // A column of the same bytes in both holds the same rate, left as none in both.
    for (const ColumnPair& column : m_columns) {
        if (sameRateBytes(oldAt, newAt, column, m_old->rateFields(), m_new->rateFields())) continue;
        if (column.oldIndex != kNoColumn)
            oldAt.rates[column.oldIndex] = m_old->currentRate(column.oldIndex);
        if (column.newIndex != kNoColumn)
            newAt.rates[column.newIndex] = m_new->currentRate(column.newIndex);
    }
    return tables::Status::ok();
}

void RateTableComparison::takeOnlyOne(const KeyedRecord& record, bool inOld)
{
    (inOld ? m_onlyInOld : m_onlyInNew).push_back(record.recno);
    if (record.holders > 1) (inOld ? m_repeatedInOld : m_repeatedInNew).push_back(record.recno);
}

tables::Status RateTableComparison::settle()
{
    KeyedRecord oldAt;
    KeyedRecord newAt;
    for (const uint32_t recno : m_onlyInOld) {
        TABLES_RETURN_IF_ERROR(m_old->readAgain(recno, oldAt));
        compareRates(oldAt.key, &oldAt.rates, nullptr, m_columns, m_outline.tallies,
                     [](RateChange&&) {});
    }
    for (const uint32_t recno : m_onlyInNew) {
        TABLES_RETURN_IF_ERROR(m_new->readAgain(recno, newAt));
        compareRates(newAt.key, nullptr, &newAt.rates, m_columns, m_outline.tallies,
                     [](RateChange&&) {});
    }
    // The pairs whose bytes differ up to the first whose numbers do: the
    // listing reads the rest again, and passes over the rates that are the same.
    size_t first = 0;
    for (; first < m_changed.size(); ++first) {
        TABLES_RETURN_IF_ERROR(
            readPair(m_changed[first].first, m_changed[first].second, oldAt, newAt));
        if (ratesDiffer(&oldAt.rates, &newAt.rates, m_columns)) break;
    }
    m_changed.erase(m_changed.begin(), m_changed.begin() + std::ptrdiff_t(first));
    m_tallies = m_outline.tallies;
    return tables::Status::ok();
}

bool RateTableComparison::sameRates() const
{
    return m_onlyInOld.empty() && m_onlyInNew.empty() && m_changed.empty();
}

tables::Status RateTableComparison::forEachKey(Keys list,
                                               const std::function<void(std::string_view)>& take)
{
    const bool inOld = list == Keys::OnlyInOld || list == Keys::RepeatedInOld;
    const std::vector<uint32_t>& recnos = list == Keys::OnlyInOld   ? m_onlyInOld
                                          : list == Keys::OnlyInNew ? m_onlyInNew
                                          : inOld                   ? m_repeatedInOld
                                                                    : m_repeatedInNew;
    KeyedRecord record;
    for (const uint32_t recno : recnos) {
        TABLES_RETURN_IF_ERROR((inOld ? m_old : m_new)->readAgain(recno, record));
        take(record.key);
    }
    return tables::Status::ok();
}

tables::Status RateTableComparison::forEachChange(
    const std::function<void(const RateChange&)>& take)
{
    // The walk counted the keys only one table holds; the changes are
    // counted here, in key order, which the largest change of equal size
    // depends on.
    m_tallies = m_outline.tallies;
    KeyedRecord oldAt;
    KeyedRecord newAt;
    for (const auto& [oldRecno, newRecno] : m_changed) {
        TABLES_RETURN_IF_ERROR(readPair(oldRecno, newRecno, oldAt, newAt));
        compareRates(oldAt.key, &oldAt.rates, &newAt.rates, m_columns, m_tallies,
                     [&take](RateChange&& change) { take(change); });
    }
    return tables::Status::ok();
}

}  // namespace vessa
