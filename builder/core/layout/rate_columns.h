// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

// How a rate file's header codes and rows name the rate table's columns and keys.
namespace vessa {

// The service prefix of a whole rate file, chosen by the column code of its
// header field 5: group (code / 100) 1 "KOV_", 2 "LUN_" (in USA files the
// codes 291-299 "TOVI_"), 3 and 6 "DUVA_", 4 "HALK_" (490-499 "RIV_"), 5 and
// 8 "NOL_", 7 "RIV_", 9 "HALK_"; any other code gives no prefix.
std::string servicePrefixFor(int columnCode, std::string_view countryCode);

// The zone of a header column code: the code less 100 times its group.
inline int zoneOf(int columnCode)
{
    return columnCode - 100 * (columnCode / 100);
}

// The cell's country: zones 61 and 62 are Mexico's whatever the file's country.
inline std::string_view cellCountry(int zone, std::string_view fileCountry)
{
    return (zone == 61 || zone == 62) ? std::string_view("MEX") : fileCountry;
}

// The kind written by ordinary rows: KOV_ and LUN_ files hold single-piece
// (SGL) or, when the file is multi-piece, MTL rates; every other family PKG.
std::string_view familyKind(std::string_view servicePrefix, bool multiPiece);

// Whether a weight-1 PKG rate is also stored in the family's PAK column for a
// cell of this country: INT only for HALK_ and NOL_; USA and MEX for HALK_,
// RIV_ and NOL_; CAN always.
bool pakCopyAllowed(std::string_view cellCountry, std::string_view servicePrefix);

// The record key: country, "96", unit letter, then zone and weight formatted
// "%2d%3d" (space-padded, never cut), e.g. "USA96T 2  1" or "INT96T 71000".
std::string formatRateKey(std::string_view country, char unitLetter, int zone, int weight);
// The same, into `key`, reusing its storage.
void formatRateKey(std::string_view country, char unitLetter, int zone, int weight,
                   std::string& key);

// The keys of zones 0 to 99 and weights 0 to 999 are 11 characters long. For
// the cell countries CAN, USA, INT and MEX and the unit letters T and F they
// are numbered from 0 to kShortRateKeys - 1, each key a number of its own: a
// country and unit's weights one after another, a weight's zones side by
// side, as a rate file's rows and cells come. Any other key differs from all
// of them (it is longer, holds a minus sign, or has another beginning).
constexpr size_t kShortRateKeyLength = 11;
constexpr uint32_t kShortRateKeys = 4 * 2 * 1000 * 100;
// The number of formatRateKey(country, unitLetter, zone, weight); none for a
// key that has none.
inline std::optional<uint32_t> shortRateKeyNumber(std::string_view country, char unitLetter,
                                                  int zone, int weight)
{
    // Asked once per cell: the countries are told apart by their letters.
    static constexpr char kCountries[][4] = {"CAN", "USA", "INT", "MEX"};
    if (zone < 0 || zone > 99 || weight < 0 || weight > 999) return std::nullopt;
    if ((unitLetter != 'T' && unitLetter != 'F') || country.size() != 3) return std::nullopt;
    for (uint32_t c = 0; c < std::size(kCountries); ++c) {
        if (country[0] == kCountries[c][0] && country[1] == kCountries[c][1] &&
            country[2] == kCountries[c][2]) {
            const uint32_t countryAndUnit = 2 * c + (unitLetter == 'F' ? 1 : 0);
            return (countryAndUnit * 1000 + uint32_t(weight)) * 100 + uint32_t(zone);
        }
    }
    return std::nullopt;
}
// The number of the key of the same country, unit and zone as the key of
// weight 0 numbered `ofWeightZero`, with weight `weight`; none when it has none.
inline std::optional<uint32_t> shortRateKeyNumber(uint32_t ofWeightZero, int weight)
{
    if (weight < 0 || weight > 999) return std::nullopt;
    return ofWeightZero + uint32_t(weight) * 100;
}
// The number of a key given as its text, as a table holds it (without
// trailing blanks); none for a key that has none.
std::optional<uint32_t> shortRateKeyNumber(std::string_view key);
// The zone and the weight of the short key numbered `number`.
inline int shortRateKeyZone(uint32_t number)
{
    return int(number % 100);
}
inline int shortRateKeyWeight(uint32_t number)
{
    return int(number / 100 % 1000);
}

// A rate column's name split into what it holds: "LUN_SGL" is the service
// prefix "LUN_" and the rate kind "SGL"; a bare "PKG" has an empty prefix.
struct RateColumnName {
    std::string servicePrefix;
    std::string kind;  // SGL MTL PKG MIN ENV PAK
};
// The service a prefix names, without its underscore: "LUN_" is LUN; the bare
// columns' empty prefix names none.
std::string serviceName(std::string_view servicePrefix);

// The rate column a table field's name names; none for the other fields.
std::optional<RateColumnName> rateColumnNamed(std::string_view fieldName);

}  // namespace vessa
