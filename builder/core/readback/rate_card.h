// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "readback/rate_table_reader.h"

namespace vessa {

// Which rates of a rate table make one rate card.
struct RateChoice {
    std::string country;
    bool pounds = true;
    std::string servicePrefix;  // "LUN_", or empty for the bare columns
    std::string kind;           // SGL MTL PKG MIN ENV PAK

    bool operator==(const RateChoice&) const = default;
};

// The rates of one choice laid out as a printed rate card: weights down, zones
// across. Only weights and zones that hold a rate of the choice are there.
struct RateCard {
    std::vector<int> weights;                  // rows, ascending
    std::vector<int> zones;                    // columns, ascending
    std::vector<std::optional<double>> rates;  // row after row; none where no rate is stored
    int decimals = 0;                          // the places the rates are stored with

    const std::optional<double>& rate(size_t row, size_t column) const
    {
        return rates[row * zones.size() + column];
    }
};

// Which of `columns` holds the rates of `choice`; none when no column does.
std::optional<size_t> rateColumnOf(const std::vector<RateColumn>& columns,
                                   const RateChoice& choice);

// One rate of a card and where it goes.
struct PlacedRate {
    int weight;
    int zone;
    double rate;
};

// The card of these rates, stored with `decimals` places: the weights and
// zones they lie in, each ascending, and every rate in its cell.
RateCard layOutRateCard(const std::vector<PlacedRate>& placed, int decimals);

// The rate card of `choice`; empty when the table holds no rate for it.
RateCard makeRateCard(const RateTableContents& contents, const RateChoice& choice);

}  // namespace vessa
