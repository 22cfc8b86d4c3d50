// SPDX-License-Identifier: MIT
#include "readback/rate_card.h"

#include <algorithm>

namespace vessa {

namespace {

// The ascending distinct values of `values`.
std::vector<int> distinctSorted(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The value must be in the list: for a missing one this gives the place where it would be
// inserted.
size_t positionIn(const std::vector<int>& sorted, int value)
{
    return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) -
                               sorted.begin());
}

}  // namespace

std::optional<size_t> rateColumnOf(const std::vector<RateColumn>& columns, const RateChoice& choice)
{
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const RateColumn& c) {
        return c.servicePrefix == choice.servicePrefix && c.kind == choice.kind;
    });
    if (column == columns.end()) return std::nullopt;
    return static_cast<size_t>(column - columns.begin());
}

// Rates of weight 5 zone 3, weight 1 zone 2 and weight 5 zone 2 give weights 1, 5 and zones 2, 3.
// The first lands in cell 1 * 2 + 1 = 3, and cell 1, weight 1 zone 3, stays none. Of two rates for
// the same cell the later one stays.
RateCard layOutRateCard(const std::vector<PlacedRate>& placed, int decimals)
{
    std::vector<int> weights;
    std::vector<int> zones;
    weights.reserve(placed.size());
    zones.reserve(placed.size());
    for (const PlacedRate& rate : placed) {
        weights.push_back(rate.weight);
        zones.push_back(rate.zone);
    }
    RateCard card;
    card.decimals = decimals;
    card.weights = distinctSorted(std::move(weights));
    card.zones = distinctSorted(std::move(zones));
    card.rates.resize(card.weights.size() * card.zones.size());
    for (const PlacedRate& rate : placed) {
        const size_t row = positionIn(card.weights, rate.weight);
        card.rates[row * card.zones.size() + positionIn(card.zones, rate.zone)] = rate.rate;
    }
    return card;
}

RateCard makeRateCard(const RateTableContents& contents, const RateChoice& choice)
{
    const std::optional<size_t> index = rateColumnOf(contents.columns, choice);
    // Without a matching column the card has no rows and its decimals stay 0.
    if (!index) return {};

    std::vector<PlacedRate> placed;
    for (const RateRecord& record : contents.records) {
        if (record.pounds != choice.pounds || record.country != choice.country) continue;
        const std::optional<double>& rate = record.rates[*index];
        // A record without a rate in this column is left out here, so its weight and zone add no
        // empty row or column to the card.
        if (rate) placed.push_back({record.weight, record.zone, *rate});
    }
    return layOutRateCard(placed, contents.columns[*index].decimals);
}

}  // namespace vessa
