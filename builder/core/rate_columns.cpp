// SPDX-License-Identifier: MIT
#include "core/rate_columns.h"

#include <cstdio>

namespace vessa {

// Turns a rate file's column code, country, zone and weight into the names and keys under which
// rates are stored. The hundreds digit of the code picks a service prefix, which then decides the
// column kind and whether a PAK copy may be made. A code outside 100 to 999 gives an empty prefix.
std::string servicePrefixFor(int columnCode, std::string_view countryCode)
{
    switch (columnCode / 100) {
        case 1:
            return "KOV_";
        case 2:
            return (countryCode == "USA" && columnCode >= 291) ? "TOVI_" : "LUN_";
        case 3:
            return "DUVA_";
        case 4:
            return columnCode >= 490 ? "RIV_" : "HALK_";
        case 5:
            return "NOL_";
        case 6:
            return "DUVA_";
        case 7:
            return "RIV_";
        case 8:
            return "NOL_";
        case 9:
            return "HALK_";
        default:
            return "";
    }
}

std::string_view familyKind(std::string_view servicePrefix, bool multiPiece)
{
    if (servicePrefix == "KOV_" || servicePrefix == "LUN_") return multiPiece ? "MTL" : "SGL";
    return "PKG";
}

bool pakCopyAllowed(std::string_view cellCountry, std::string_view servicePrefix)
{
    if (cellCountry == "INT") return servicePrefix == "HALK_" || servicePrefix == "NOL_";
    if (cellCountry == "USA" || cellCountry == "MEX") {
        return servicePrefix == "HALK_" || servicePrefix == "RIV_" || servicePrefix == "NOL_";
    }
    return true;
}

std::string formatRateKey(std::string_view country, char unitLetter, int zone, int weight)
{
    char numbers[32];
    // Padding keeps the numbers in fixed places: USA, T, zone 5 and weight 12 give "USA96T 5 12".
    // A zone above 99 or a weight above 999 lengthens the key.
    const int n = std::snprintf(numbers, sizeof numbers, "%2d%3d", zone, weight);
    std::string key;
    key.reserve(country.size() + 3 + static_cast<size_t>(n));
    key.append(country);
    key.append("96");
    key.push_back(unitLetter);
    key.append(numbers, static_cast<size_t>(n));
    return key;
}

}  // namespace vessa
