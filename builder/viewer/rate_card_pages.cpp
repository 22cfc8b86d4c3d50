// SPDX-License-Identifier: MIT
#include "rate_card_pages.h"

#include <algorithm>
#include <cmath>

namespace vessa {

namespace {

// Turns page and cell sizes into whole counts, then cuts the card's row and column numbers into
// blocks of those counts. A ratio below 1, negative or not a number becomes 1 before the cast, so
// the result is at least 1.
size_t atLeastOne(double count)
{
    return count >= 1 ? static_cast<size_t>(std::floor(count)) : 1;
}

std::vector<size_t> slice(const std::vector<size_t>& all, size_t from, size_t count)
{
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(from);
    // The last block may be short: 5 rows in twos end with from = 4, where min(2, 5 - 4) takes one
    // row. `from` must not exceed the size, or the subtraction wraps.
    return {first, first + static_cast<std::ptrdiff_t>(std::min(count, all.size() - from))};
}

}  // namespace

PageFit fitOnPage(double width, double height, double weightWidth, double zoneWidth,
                  double rowHeight)
{
    PageFit fit;
    if (rowHeight > 0) fit.rowsPerPage = atLeastOne(height / rowHeight);
    if (zoneWidth > 0) fit.zonesPerPage = atLeastOne((width - weightWidth) / zoneWidth);
    return fit;
}

std::vector<CardPage> layOutPages(const std::vector<size_t>& rows,
                                  const std::vector<size_t>& columns, PageFit fit)
{
    const size_t rowsPerPage = std::max<size_t>(fit.rowsPerPage, 1);
    const size_t zonesPerPage = std::max<size_t>(fit.zonesPerPage, 1);
    std::vector<CardPage> pages;
    for (size_t zone = 0; zone < columns.size(); zone += zonesPerPage) {
        for (size_t row = 0; row < rows.size(); row += rowsPerPage)
            pages.push_back({slice(rows, row, rowsPerPage), slice(columns, zone, zonesPerPage)});
    }
    return pages;
}

}  // namespace vessa
