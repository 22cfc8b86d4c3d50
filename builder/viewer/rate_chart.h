// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "readback/rate_card.h"

class QChart;

namespace vessa {

// Draws rate against weight for some zones of a card (its `columns`): one
// line a zone, named "Zone N", through the weights that have a rate in it.
// Whatever the chart showed before is removed.
void plotZones(QChart& chart, const RateCard& card, const std::vector<size_t>& columns,
               const QString& weightTitle);

}  // namespace vessa
