// SPDX-License-Identifier: MIT
#include "layout/rate_table_layout.h"

#include <string>

#include "tables/table.h"

namespace vessa {

using tables::FieldInfo;

namespace {

// Defines the fields of the template table and the paths of the rate table, its index and the
// template. The field list puts the fixed fields first and then joins each family's prefix with
// its kinds. Paths build on one another, from base to table to index, so a changed base name
// carries through to the rest.
constexpr uint8_t kRateWidth = 12;
constexpr uint8_t kRateDecimals = 2;

// Per service family, the rate kinds it has a column for, in column order.
struct Family {
    const char* prefix;
    std::vector<const char*> kinds;
};

}  // namespace

std::vector<FieldInfo> corvelsFields()
{
    std::vector<FieldInfo> fields = {
        {rate_fields::kKey, 'C', 0, 13, 0}, {rate_fields::kCountry, 'C', 0, 3, 0},
        {rate_fields::kYear, 'N', 0, 4, 0}, {rate_fields::kPounds, 'L', 0, 1, 0},
        {rate_fields::kZone, 'N', 0, 3, 0}, {rate_fields::kWeight, 'N', 0, 6, 0},
    };
    // The kinds must cover what familyKind can answer for a prefix: SGL and MTL for KOV_ and LUN_,
    // PKG for the others. TOVI_ has no PAK column.
    const std::vector<Family> families = {
        {"KOV_", {"SGL", "MTL", "MIN", "ENV"}},  {"LUN_", {"SGL", "MTL", "MIN", "ENV"}},
        {"TOVI_", {"PKG", "MIN", "ENV"}},        {"DUVA_", {"PKG", "MIN", "ENV", "PAK"}},
        {"HALK_", {"PKG", "MIN", "ENV", "PAK"}}, {"RIV_", {"PKG", "MIN", "ENV", "PAK"}},
        {"NOL_", {"PKG", "MIN", "ENV", "PAK"}},  {"", {"PKG", "MIN", "ENV", "PAK"}},
    };
    for (const Family& family : families) {
        for (const char* kind : family.kinds) {
            // The empty prefix leaves the bare kind, so the last family gives "PKG", "MIN", "ENV"
            // and "PAK".
            fields.push_back(
                {std::string(family.prefix) + kind, 'N', 0, kRateWidth, kRateDecimals});
        }
    }
    return fields;
}

const std::vector<std::string_view>& rateKinds()
{
    // Built on the first call and kept, so the returned reference stays valid; the views point at
    // string literals.
    static const std::vector<std::string_view> kinds{"SGL", "MTL", "PKG", "MIN", "ENV", "PAK"};
    return kinds;
}

std::string rateTableBase(const std::string& folder)
{
    return folder + "vessa";
}

std::string rateTablePath(const std::string& folder)
{
    return rateTableBase(folder) + ".dbf";
}

std::string rateIndexPath(const std::string& folder)
{
    return tables::indexPathFor(rateTablePath(folder));
}

std::string templateBase(const std::string& folder)
{
    return folder + "corvels";
}

std::string templatePath(const std::string& folder)
{
    return templateBase(folder) + ".dbf";
}

}  // namespace vessa
