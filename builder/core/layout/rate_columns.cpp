// SPDX-License-Identifier: MIT
#include "layout/rate_columns.h"

#include <charconv>

#include "layout/rate_table_layout.h"

namespace vessa {

// Maps a rate file's header codes to column prefixes and kinds, and builds the record key under
// which a cell is stored. Column names are split back into prefix and kind against the list from
// rateKinds(), and key texts are parsed back into the zone and weight from which the header's
// overload computes a number. Formatting and parsing must agree on blank padding, since a key
// written one way and read another would get no number.
std::string servicePrefixFor(int columnCode, std::string_view countryCode)
{
    // Division truncates toward zero, so 99 gives group 0, -150 gives -1 and 1001 gives 10; these
    // all end in the default.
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
    // The remaining prefixes, the empty one included, fall through to PKG.
    if (servicePrefix == "KOV_" || servicePrefix == "LUN_") return multiPiece ? "MTL" : "SGL";
    return "PKG";
}

bool pakCopyAllowed(std::string_view cellCountry, std::string_view servicePrefix)
{
    if (cellCountry == "INT") return servicePrefix == "HALK_" || servicePrefix == "NOL_";
    if (cellCountry == "USA" || cellCountry == "MEX") {
        return servicePrefix == "HALK_" || servicePrefix == "RIV_" || servicePrefix == "NOL_";
    }
    // Reached by CAN, and equally by any country text not tested above.
    return true;
}

namespace {
// Writes `value` right-aligned in at least `width` characters, blank padded,
// as printf's "%<width>d" writes it; answers the end of what it wrote.
char* putPadded(char* out, int value, size_t width)
{
    // An int takes at most 11 characters, sign included, so to_chars cannot run out of room here.
    char digits[16];
    const auto done = std::to_chars(digits, digits + sizeof digits, value);
    const auto n = static_cast<size_t>(done.ptr - digits);
    for (size_t i = n; i < width; ++i) *out++ = ' ';
    for (size_t i = 0; i < n; ++i) *out++ = digits[i];
    return out;
}

char digitOrBlank(int value, int unit)
{
    // The digit is blank only when the value is below the unit, so inner zeros stay: 105 with unit
    // 10 gives '0', while 7 gives ' '.
    return value >= unit ? static_cast<char>('0' + value / unit % 10) : ' ';
}
}  // namespace

void formatRateKey(std::string_view country, char unitLetter, int zone, int weight,
                   std::string& key)
{
    // This runs once per cell. Keys of one file share country, year and unit:
    // those stay in the reused string when they match.
    const size_t prefix = country.size() + 3;
    // The size test comes first because the indexing relies on it. Checking the characters after
    // the country also catches a shorter country: "US" matches the start of "USA96T", but 'A'
    // stands where '9' should.
    const bool samePrefix =
        key.size() >= prefix && std::string_view(key).substr(0, country.size()) == country &&
        key[prefix - 3] == '9' && key[prefix - 2] == '6' && key[prefix - 1] == unitLetter;
    if (!samePrefix) {
        key.assign(country.data(), country.size());
        key += "96";
        key += unitLetter;
    }
    // Cuts off the previous cell's zone and weight.
    key.resize(prefix);
    if (zone >= 0 && zone < 100 && weight >= 0 && weight < 1000) {
        // The usual zones and weights fill exactly two and three places.
        const char numbers[5] = {digitOrBlank(zone, 10), static_cast<char>('0' + zone % 10),
                                 digitOrBlank(weight, 100), digitOrBlank(weight, 10),
                                 static_cast<char>('0' + weight % 10)};
        key.append(numbers, sizeof numbers);
        return;
    }
    char numbers[32];  // two ints of at most 11 characters each
    // Widths are minimums: zone 7 and weight 1000 give " 7" and "1000", so the key grows by a
    // character.
    char* end = putPadded(numbers, zone, 2);
    end = putPadded(end, weight, 3);
    key.append(numbers, static_cast<size_t>(end - numbers));
}

std::string serviceName(std::string_view servicePrefix)
{
    // back() needs a non-empty view, hence the first test.
    if (!servicePrefix.empty() && servicePrefix.back() == '_') servicePrefix.remove_suffix(1);
    return std::string(servicePrefix);
}

std::optional<RateColumnName> rateColumnNamed(std::string_view fieldName)
{
    // The last underscore splits the name: "LUN_SGL" splits at 3, giving kind "SGL" and a prefix
    // of 4 characters with its underscore.
    const size_t split = fieldName.rfind('_');
    const std::string_view kind =
        split == std::string_view::npos ? fieldName : fieldName.substr(split + 1);
    for (const std::string_view known : rateKinds()) {
        if (kind == known) {
            const size_t prefixLength = split == std::string_view::npos ? 0 : split + 1;
            return RateColumnName{std::string(fieldName.substr(0, prefixLength)),
                                  std::string(kind)};
        }
    }
    return std::nullopt;
}

namespace {
// The number "%<places>d" wrote into `places`: blanks, then digits without a
// needless zero; -1 for anything else.
int paddedNumber(std::string_view places)
{
    // The last place is never skipped as a blank, so an all-blank text fails at the digit test.
    // `places` must not be empty.
    size_t at = 0;
    while (at + 1 < places.size() && places[at] == ' ') ++at;
    // A zero may stand only in the last place: " 0" is 0, but "02" is refused.
    if (places[at] == '0' && at + 1 < places.size()) return -1;
    int number = 0;
    for (; at < places.size(); ++at) {
        // Unsigned arithmetic turns characters below '0' into large values, so one comparison
        // refuses them too.
        const unsigned digit = unsigned(places[at]) - '0';
        if (digit > 9) return -1;
        number = number * 10 + int(digit);
    }
    return number;
}
}  // namespace

std::optional<uint32_t> shortRateKeyNumber(std::string_view key)
{
    // The length is tested before any character is read. "USA96T 2  1" passes with zone 2 and
    // weight 1 and gets (2 * 1000 + 1) * 100 + 2 = 200102.
    if (key.size() != kShortRateKeyLength || key[3] != '9' || key[4] != '6') return std::nullopt;
    const int zone = paddedNumber(key.substr(6, 2));
    const int weight = paddedNumber(key.substr(8, 3));
    if (zone < 0 || weight < 0) return std::nullopt;
    return shortRateKeyNumber(key.substr(0, 3), key[5], zone, weight);
}

std::string formatRateKey(std::string_view country, char unitLetter, int zone, int weight)
{
    std::string key;
    formatRateKey(country, unitLetter, zone, weight, key);
    return key;
}

}  // namespace vessa
