// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "readback/rate_table_index.h"
#include "readback/rate_table_reader.h"

namespace vessa {

// What a rate table offers to pick for a rate card. Only what holds a rate is
// offered, so that every choice made from these lists has a card.
class RateChoices {
public:
    explicit RateChoices(const RateTableContents& contents);
    explicit RateChoices(const RateTableIndex& index);

    // In alphabetical order.
    std::vector<std::string> countries() const;
    // Pounds (true) before kilograms (false).
    std::vector<bool> units(const std::string& country) const;
    // Service prefixes, in the order of the table's columns; "" for the bare columns.
    std::vector<std::string> services(const std::string& country, bool pounds) const;
    // Rate kinds of the service, in the order of the table's columns.
    std::vector<std::string> kinds(const std::string& country, bool pounds,
                                   const std::string& servicePrefix) const;

private:
    // Per country and unit, which rate columns hold a rate in some record.
    using CountryUnit = std::pair<std::string, bool>;
    const std::vector<bool>* columnsWithRates(const std::string& country, bool pounds) const;

    std::vector<RateColumn> m_columns;
    std::map<CountryUnit, std::vector<bool>> m_columnsWithRates;
};

}  // namespace vessa
