// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

namespace vessa {

// How many weights and zones one printed page of a rate card holds.
struct PageFit {
    size_t rowsPerPage = 1;
    size_t zonesPerPage = 1;
};

// What fits below the heading and the zone headings of a page `width` by
// `height`, where the weight column takes `weightWidth`, a zone `zoneWidth`
// and a weight's row `rowHeight`: at least one weight and one zone, so that a
// card too big for the paper still prints, cut.
PageFit fitOnPage(double width, double height, double weightWidth, double zoneWidth,
                  double rowHeight);

// The weights (rows) and zones (columns) of one printed page, as the card's
// row and column numbers.
struct CardPage {
    std::vector<size_t> rows;
    std::vector<size_t> columns;
    bool operator==(const CardPage&) const = default;
};

// Cuts the rows and columns of a card into pages of `fit`: the first zones
// down all the weights, page after page, then the next zones the same way.
// Every page repeats the weight column and the zone headings, so each page
// reads on its own. No rows or no columns give no page.
std::vector<CardPage> layOutPages(const std::vector<size_t>& rows,
                                  const std::vector<size_t>& columns, PageFit fit);

}  // namespace vessa
