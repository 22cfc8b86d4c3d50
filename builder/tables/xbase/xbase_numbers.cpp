// SPDX-License-Identifier: MIT
// The text functions of the named operations: numbers read the way the
// original library reads them, whatever the locale.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "tables/xbase.h"

namespace xbase {

namespace {

const char* skipBlanks(const char* p, const char* end)
{
    // Space, or tab to carriage return.
    while (p < end && (*p == ' ' || unsigned(*p - '\t') <= unsigned('\r' - '\t'))) ++p;
    return p;
}

// Adds the decimal digits from `p` on to `mantissa` (which wraps around past
// 19 of them); where they end. Once per cell of a rate file.
const char* addDigits(const char* p, const char* end, uint64_t& mantissa)
{
    for (; p < end; ++p) {
        const unsigned digit = unsigned(*p) - '0';
        if (digit > 9) break;
        mantissa = mantissa * 10 + digit;
    }
    return p;
}

// Where the first significant digit of the decimal text [p, end) stands: 1
// for the units, 2 for the tens, 0 for the tenths, -1 for the hundredths, and
// so on, exponent included. Only its sign is used, so it saturates.
long decimalExponent(const char* p, const char* end)
{
    long position = 0;
    bool significant = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        significant = significant || *p != '0';
        if (significant && position < 100000) ++position;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (significant) continue;
            if (*p != '0')
                significant = true;
            else if (position > -100000)
                --position;
        }
    }
    if (!significant) return 0;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const bool negative = p + 1 < end && p[1] == '-';
        for (p += (p + 1 < end && (p[1] == '-' || p[1] == '+')) ? 2 : 1;
             p < end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return position + exponent;
}

}  // namespace

int32_t atoi(std::string_view text)
{
    // Optional blanks, optional sign, then as many digits as there are; the rest
    // is ignored. A value beyond the 32-bit range is clamped to it.
    const char* p = skipBlanks(text.data(), text.data() + text.size());
    const char* end = text.data() + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = std::min<int64_t>(value * 10 + (*p - '0'), limit);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

double atod(std::string_view text)
{
    // The longest leading decimal number, as the C library's strtod reads it but
    // independent of the locale and without "inf" / "nan" / hexadecimal forms.
    const char* end = text.data() + text.size();
    const char* p = skipBlanks(text.data(), end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end ||
        !((*p >= '0' && *p <= '9') || (*p == '.' && p + 1 < end && p[1] >= '0' && p[1] <= '9'))) {
        return 0.0;
    }
    {
        // Plain decimals of up to 15 digits, which is what rate files hold: the
        // digits make an integer below 2^53 and the point a division by an
        // exact power of ten, so the one rounding is the correct one and the
        // result is the general parser's.
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        uint64_t mantissa = 0;
        const char* q = addDigits(p, end, mantissa);
        int digits = int(q - p);
        int fraction = 0;
        if (q < end && *q == '.') {
            const char* first = ++q;
            q = addDigits(first, end, mantissa);
            fraction = int(q - first);
            digits += fraction;
        }
        if (digits <= 15 && !(q < end && (*q == 'e' || *q == 'E'))) {
            const double value = double(mantissa) / kPowersOfTen[fraction];
            return negative ? -value : value;
        }
    }
    double value = 0.0;
    const auto parsed = std::from_chars(p, end, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as strtod does.
        value = decimalExponent(p, parsed.ptr) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

double atod(std::string_view text, int& plainDecimals)
{
    // Plain text, the usual form of a rate, in one pass; anything else, and
    // the sums that reach it, the way above. Both give the same value: the
    // digits as one integer divided by an exact power of ten.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                              1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    constexpr long kPlainDigits = 12;
    const char* p = text.data();
    const char* end = p + text.size();
    uint64_t mantissa = 0;
    const char* q = addDigits(p, end, mantissa);
    const long whole = q - p;
    // "0.5" and "125", not "05", "5." or ".5".
    if (whole > 0 && whole <= kPlainDigits && !(whole > 1 && *p == '0')) {
        if (q == end) {
            plainDecimals = 0;
            return double(mantissa);
        }
        if (*q == '.') {
            const char* first = q + 1;
            q = addDigits(first, end, mantissa);
            const long fraction = q - first;
            if (q == end && fraction > 0 && whole + fraction <= kPlainDigits) {
                plainDecimals = int(fraction);
                return double(mantissa) / kPowersOfTen[fraction];
            }
        }
    }
    plainDecimals = tables::kNotPlainText;
    return atod(text);
}

std::string CopyLeft(const std::string& text, uint8_t count)
{
    return text.substr(0, std::min<size_t>(count, text.size()));
}

}  // namespace xbase
