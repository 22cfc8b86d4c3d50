// SPDX-License-Identifier: MIT
#include "readback/rate_choices.h"

#include <algorithm>

namespace vessa {

// Boils a rate table down to one map, from country and unit to a flag per column that says whether
// some record holds a rate there. It is filled either from the records themselves or from an index
// that already has the flags, and the lists are then answered from it alike. Countries come out in
// the map's order, services and kinds in the order of the columns.
RateChoices::RateChoices(const RateTableContents& contents) : m_columns(contents.columns)
{
    for (const RateRecord& record : contents.records) {
        std::vector<bool>* used = nullptr;
        for (size_t column = 0; column < record.rates.size(); ++column) {
            if (!record.rates[column]) continue;
            // Looked up once per record, and only for a record with a rate.
            if (used == nullptr) {
                // A map's entries stay where they are as others are added, so the pointer holds
                // for the rest of the record. `resize` adds false flags for a new entry and keeps
                // those that earlier records set.
                used = &m_columnsWithRates[{record.country, record.pounds}];
                used->resize(m_columns.size());
            }
            (*used)[column] = true;
        }
    }
}

RateChoices::RateChoices(const RateTableIndex& index) : m_columns(index.columns)
{
    // The index keeps only the countries and units with a rate.
    for (const auto& [countryUnit, part] : index.parts)
        m_columnsWithRates[countryUnit] = part.columnsWithRates;
}

// Null means that the country has no rate in that unit; the lists turn it into an empty result.
// The pointer is into the map and lasts no longer than this object.
const std::vector<bool>* RateChoices::columnsWithRates(const std::string& country,
                                                       bool pounds) const
{
    const auto found = m_columnsWithRates.find({country, pounds});
    return found == m_columnsWithRates.end() ? nullptr : &found->second;
}

std::vector<std::string> RateChoices::countries() const
{
    std::vector<std::string> countries;
    // The map sorts by country, then unit, so a country's two entries are neighbours and comparing
    // with the last one taken is enough.
    for (const auto& [countryUnit, used] : m_columnsWithRates) {
        if (countries.empty() || countries.back() != countryUnit.first)
            countries.push_back(countryUnit.first);
    }
    return countries;
}

std::vector<bool> RateChoices::units(const std::string& country) const
{
    std::vector<bool> units;
    // Spelled out because the map's own order would put false, kilograms, first.
    for (const bool pounds : {true, false}) {
        if (columnsWithRates(country, pounds)) units.push_back(pounds);
    }
    return units;
}

std::vector<std::string> RateChoices::services(const std::string& country, bool pounds) const
{
    std::vector<std::string> services;
    const std::vector<bool>* used = columnsWithRates(country, pounds);
    if (!used) return services;
    for (size_t column = 0; column < m_columns.size(); ++column) {
        const std::string& prefix = m_columns[column].servicePrefix;
        // Several columns can share a prefix; it is listed once, at its first column with a rate.
        if ((*used)[column] &&
            std::find(services.begin(), services.end(), prefix) == services.end())
            services.push_back(prefix);
    }
    return services;
}

std::vector<std::string> RateChoices::kinds(const std::string& country, bool pounds,
                                            const std::string& servicePrefix) const
{
    std::vector<std::string> kinds;
    const std::vector<bool>* used = columnsWithRates(country, pounds);
    if (!used) return kinds;
    for (size_t column = 0; column < m_columns.size(); ++column) {
        if ((*used)[column] && m_columns[column].servicePrefix == servicePrefix)
            kinds.push_back(m_columns[column].kind);
    }
    return kinds;
}

}  // namespace vessa
