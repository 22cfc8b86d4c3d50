// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/record_layout.h"

namespace vessa {

// The rate table's files in a working folder (a path ending in its separator):
// the base path the named table operations take ("…/vessa"), the table
// ("…/vessa.dbf") and its index, named as the engine names a table's index.
std::string rateTableBase(const std::string& folder);
std::string rateTablePath(const std::string& folder);
std::string rateIndexPath(const std::string& folder);
// The template every rate table starts from, in the folder it lies in.
std::string templateBase(const std::string& folder);
std::string templatePath(const std::string& folder);

// The names of the fields before the rate columns: the key, and what every
// record says of itself (its country, year, unit, zone and weight).
namespace rate_fields {
inline const std::string kKey = "KEY";
inline const std::string kCountry = "COUNTRY";
inline const std::string kYear = "YEAR";
inline const std::string kPounds = "LB";  // true for pounds, false for kilograms
inline const std::string kZone = "ZONE";
inline const std::string kWeight = "WEIGHT";
}  // namespace rate_fields
// The YEAR of every record, and the "96" of every key.
constexpr int kRateYear = 96;

// The fields of the template table corvels.dbf, from which every rate table
// starts. KEY C 13 holds every key of zones 0-99 and weights up to 99999
// ("USA96T9999999"). WEIGHT N 6 holds every stored weight: weights above
// 99999 are stored as 501 or 228. The 31 rate columns are N 12.2, so rates up
// to 999 999 999.99 fit.
std::vector<tables::FieldInfo> corvelsFields();

// Every rate kind, the last part of a rate column's name: SGL MTL PKG MIN ENV PAK.
const std::vector<std::string_view>& rateKinds();

}  // namespace vessa
