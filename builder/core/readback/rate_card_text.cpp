// SPDX-License-Identifier: MIT
#include "readback/rate_card_text.h"

#include <numeric>

#include "common/number_text.h"

namespace vessa {

// Writes a rate card as separated text, one line per weight below a line of zones. Rows and
// columns are positions in the card, not weights and zones, and are used unchecked, in the order
// given; a caller can thus pick or reorder parts of the card. The overload for the whole card
// passes all positions in ascending order.
std::string rateCardText(const RateCard& card, const std::vector<size_t>& rows,
                         const std::vector<size_t>& columns, char separator)
{
    std::string text = "WEIGHT";
    for (const size_t column : columns) text += separator + std::to_string(card.zones[column]);
    text += '\n';
    for (const size_t row : rows) {
        text += std::to_string(card.weights[row]);
        for (const size_t column : columns) {
            // Written even where no rate follows, so that a gap keeps its place and later rates
            // stay under their zones.
            text += separator;
            if (const auto& rate = card.rate(row, column)) text += rateText(*rate, card.decimals);
        }
        text += '\n';
    }
    return text;
}

std::string rateCardText(const RateCard& card, char separator)
{
    std::vector<size_t> rows(card.weights.size());
    std::vector<size_t> columns(card.zones.size());
    std::iota(rows.begin(), rows.end(), size_t{0});
    std::iota(columns.begin(), columns.end(), size_t{0});
    return rateCardText(card, rows, columns, separator);
}

}  // namespace vessa
