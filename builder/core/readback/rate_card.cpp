// SPDX-License-Identifier: MIT
#include "readback/rate_card.h"

#include <algorithm>

namespace vessa {

namespace {

// Turns the flat records of a rate table into a grid for one choice. makeRateCard() finds the
// column, gathers the matching rates with their weights and zones, and sizes the grid only once
// all of these are known. Each rate then goes to the cell given by the positions of its weight and
// zone in the sorted lists.
struct PlacedRate {
    int weight;
    int zone;
    double rate;
};

// The ascending distinct values of `values`.
std::vector<int> distinctSorted(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// `value` must be in `sorted`: for a missing one the search gives the place where it would be
// inserted, which can be past the end.
size_t positionIn(const std::vector<int>& sorted, int value)
{
    return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) -
                               sorted.begin());
}

}  // namespace

RateCard makeRateCard(const RateTableContents& contents, const RateChoice& choice)
{
    const auto column =
        std::find_if(contents.columns.begin(), contents.columns.end(), [&](const RateColumn& c) {
            return c.servicePrefix == choice.servicePrefix && c.kind == choice.kind;
        });
    if (column == contents.columns.end()) return {};
    const auto index = static_cast<size_t>(column - contents.columns.begin());

    std::vector<PlacedRate> placed;
    std::vector<int> weights;
    std::vector<int> zones;
    for (const RateRecord& record : contents.records) {
        if (record.pounds != choice.pounds || record.country != choice.country) continue;
        // The index found in contents.columns is used on the record's rates, so both must have the
        // same order and length.
        const std::optional<double>& rate = record.rates[index];
        // Skipped before weight and zone are noted, so a record without this rate adds no empty
        // row or column to the card.
        if (!rate) continue;
        placed.push_back({record.weight, record.zone, *rate});
        weights.push_back(record.weight);
        zones.push_back(record.zone);
    }

    RateCard card;
    card.decimals = column->decimals;
    card.weights = distinctSorted(std::move(weights));
    card.zones = distinctSorted(std::move(zones));
    card.rates.resize(card.weights.size() * card.zones.size());
    for (const PlacedRate& rate : placed) {
        const size_t row = positionIn(card.weights, rate.weight);
        // With 2 zones, the third weight and second zone give cell 2 * 2 + 1 = 5. If two records
        // share weight and zone, the later one stays.
        card.rates[row * card.zones.size() + positionIn(card.zones, rate.zone)] = rate.rate;
    }
    return card;
}

}  // namespace vessa
