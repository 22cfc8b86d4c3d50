// SPDX-License-Identifier: MIT
#include "readback/rate_card_read.h"

#include "common/messages.h"
#include "tables/table.h"

namespace vessa {

namespace {

// A card's records lie together in the table; a few pages at a time do.
constexpr size_t kCardCachePages = 64;

}  // namespace

// The index answers first: a choice whose column, country and unit, or rates are not in it gets an
// empty card without the table being opened. Otherwise the table is opened, checked against the
// index's stamp, and read at the record numbers the index kept for that country and unit. `column`
// and `part` must be tested before the flag they look up.
tables::Result<RateCard> readRateCard(const std::string& dbfPath, tables::TableOptions options,
                                      const RateTableIndex& index, const RateChoice& choice)
{
    const std::optional<size_t> column = rateColumnOf(index.columns, choice);
    const IndexedPart* part = index.part(choice.country, choice.pounds);
    if (!column || !part || !part->columnsWithRates[*column]) return RateCard{};

    // Records are reached by number, not by key, so a read-only opening does without the index.
    options.withoutIndex = options.readOnly;
    if (options.cachePages == 0) options.cachePages = kCardCachePages;
    auto opened = tables::Table::open(dbfPath, options);
    if (!opened.ok()) return opened.status();
    tables::Table& table = *opened.value();
    // Under the table's lock: no writer can change it while it is read.
    if (fileStampOf(dbfPath) != index.stamp)
        return tables::Status::invalidArgument(messages::rateTableChanged(dbfPath));
    // The index knows the column by name; its place in the record comes from the opened table.
    const tables::FieldInfo* field = table.findField(index.columns[*column].name);
    if (field == nullptr)
        return tables::Status::invalidArgument(messages::rateTableChanged(dbfPath));

    std::vector<PlacedRate> placed;
    // `recnos`, `weights` and `zones` run in step: entry `record` of each describes the same table
    // record.
    for (size_t record = 0; record < part->size(); ++record) {
        const auto moved = table.go(part->recnos[record]);
        if (!moved.ok()) return moved.status();
        if (!moved.value()) {
            return tables::Status::corruption(
                dbfPath + ": record " + std::to_string(part->recnos[record]) + " cannot be read");
        }
        const double rate = table.number(*field);
        // A rate of 0 or less is not placed, so its cell on the card stays empty.
        if (rate > 0) placed.push_back({part->weights[record], part->zones[record], rate});
    }
    return layOutRateCard(placed, index.columns[*column].decimals);
}

}  // namespace vessa
