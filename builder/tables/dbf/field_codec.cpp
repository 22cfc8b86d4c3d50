// SPDX-License-Identifier: MIT
// Layout: see docs/table_format.md, "Records".
#include "dbf/field_codec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "util/short_bytes.h"

namespace tables::codec {

void putText(const FieldInfo& field, std::string_view text, char* out)
{
    const size_t n = text.size() < field.width ? text.size() : field.width;
    std::memcpy(out, text.data(), n);
    std::memset(out + n, ' ', field.width - n);
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr uint64_t kIntegerPowersOfTen[] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000,
                                            10000000000000000000u};

// Decimal digits of n (1 for 0): the bit length gives the count or one more.
size_t decimalDigits(uint64_t n)
{
    const auto bits = static_cast<size_t>(std::bit_width(n | 1));
    const size_t guess = (bits * 1233) >> 12;  // floor(log10(2^bits)), 1233/4096 ~ log10(2)
    return guess + ((n | 1) >= kIntegerPowersOfTen[guess] ? 1 : 0);
}

// Writes exactly `count` decimal digits of n (leading zeros included) so
// that they end just before `end`, two at a time.
void putDigitsBefore(char* end, uint64_t n, size_t count)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (; count >= 2; count -= 2, n /= 100) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * (n % 100), 2);
    }
    if (count == 1) end[-1] = static_cast<char>('0' + n % 10);
}

// Fills a field of n bytes with spaces: word stores for the narrow fields
// numbers live in. Its branches follow the field's width alone, which a
// caller writing the same fields over and over repeats.
inline void fillSpaces(char* out, size_t n)
{
    constexpr uint64_t kEight = 0x2020202020202020u;
    constexpr uint32_t kFour = 0x20202020u;
    if (n >= 8 && n <= 16) {
        std::memcpy(out, &kEight, 8);
        std::memcpy(out + n - 8, &kEight, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, &kFour, 4);
        std::memcpy(out + n - 4, &kFour, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) out[i] = ' ';
    } else {
        std::memset(out, ' ', n);
    }
}

// The common case, without the shortest-text pass: a value whose scaled
// magnitude (value * 10^decimals) lies within a quarter of an integer n.
// Below 10^12 the scaled double is off the exact decimal by far less than
// 0.01, so the shortest text of the value rounds to n as well and the result
// is n's digits with the point set. Answers false, writing nothing, when
// the value is not such a case or its text does not fit; the exact path
// then decides.
bool putNearInteger(size_t width, size_t decimals, double value, char* out)
{
    if (decimals >= std::size(kPowersOfTen)) return false;
    const double scaled = std::fabs(value) * kPowersOfTen[decimals];
    if (!(scaled < 1e12)) return false;
    // Truncating scaled + 0.5 rounds; ties are no matter, being refused just below.
    const auto n = static_cast<uint64_t>(scaled + 0.5);
    const auto nearest = static_cast<double>(n);
    if (std::fabs(scaled - nearest) > 0.25) return false;
    // At least one digit before the point: 5 at two decimals is "0.05".
    const size_t digits = std::max(decimalDigits(n), decimals + 1);
    const bool minus = value < 0 && nearest != 0;
    const size_t length = minus + digits + (decimals > 0 ? 1 : 0);
    if (length > width) return false;
    fillSpaces(out, width);
    char* end = out + width;
    if (decimals > 0) {
        putDigitsBefore(end, n % kIntegerPowersOfTen[decimals], decimals);
        end -= decimals;
        *--end = '.';
    }
    const size_t wholeDigits = digits - decimals;
    putDigitsBefore(end, n / kIntegerPowersOfTen[decimals], wholeDigits);
    if (minus) end[-1 - static_cast<ptrdiff_t>(wholeDigits)] = '-';
    return true;
}

}  // namespace

namespace {

// Digits of the shortest text that reads back as `value` (that is how it was
// typed), rounded half away from zero to `decimals` digits after the point.
// The path of the values putNearInteger() leaves; false when it does not fit.
[[gnu::noinline]] bool putExactNumber(size_t width, size_t decimals, double value, char* out)
{
    char shortest[400] = {};  // zeroed: the compiler cannot see that to_chars fills what is read
    const double magnitude = std::fabs(value);
    // Whole numbers below 2^53 print as their integer digits alone; the integer
    // conversion gives that same text much faster.
    const bool whole53 = magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude);
    const auto done = whole53 ? std::to_chars(shortest, shortest + sizeof shortest,
                                              static_cast<uint64_t>(magnitude))
                              : std::to_chars(shortest, shortest + sizeof shortest, magnitude,
                                              std::chars_format::fixed);
    const std::string_view text(shortest, static_cast<size_t>(done.ptr - shortest));
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Too long already without a carry: refused before the digits are laid out.
    if (whole.size() + decimals + (decimals > 0 ? 1 : 0) > width) return false;

    // Digits of the result, without the point: whole part then `decimals` digits.
    char digits[400];
    size_t count = 0;
    for (char c : whole) digits[count++] = c;
    for (size_t i = 0; i < decimals; ++i) digits[count++] = i < fraction.size() ? fraction[i] : '0';
    // Half away from zero: we work on the magnitude, so a 5 or more rounds up.
    bool carry = fraction.size() > decimals && fraction[decimals] >= '5';
    for (size_t i = count; carry && i > 0; --i) {
        if (digits[i - 1] == '9') {
            digits[i - 1] = '0';
        } else {
            ++digits[i - 1];
            carry = false;
        }
    }
    char rendered[410];
    size_t length = 0;
    bool nonZero = false;
    for (size_t i = 0; i < count; ++i) nonZero = nonZero || digits[i] != '0';
    if (value < 0 && (nonZero || carry)) rendered[length++] = '-';
    if (carry) rendered[length++] = '1';
    for (size_t i = 0; i < whole.size(); ++i) rendered[length++] = digits[i];
    if (decimals > 0) {
        rendered[length++] = '.';
        for (size_t i = 0; i < decimals; ++i) rendered[length++] = digits[whole.size() + i];
    }
    if (length > width) return false;
    std::memset(out, ' ', width - length);
    std::memcpy(out + (width - length), rendered, length);
    return true;
}

}  // namespace

bool putNumber(const FieldInfo& field, double value, char* out)
{
    // A finite double's widest fixed text is a little over 330 characters;
    // anything that could not fit a field (at most 254 wide) is refused up front.
    if (std::isfinite(value) && std::fabs(value) < 1e255) {
        if (putNearInteger(field.width, field.decimals, value, out)) return true;
        // Round the shortest text that reads back as this double, not the
        // binary value: 2.675 is typed as 2.675 and must become 2.68 in
        // N(5,2), although the nearest double lies just below it.
        if (putExactNumber(field.width, field.decimals, value, out)) return true;
    }
    std::memset(out, '*', field.width);
    return false;
}

bool putInteger(const FieldInfo& field, int64_t value, char* out)
{
    const size_t width = field.width;
    const size_t decimals = field.decimals;
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const size_t digits = decimalDigits(magnitude);
    const size_t length = (value < 0) + digits + (decimals > 0 ? decimals + 1 : 0);
    if (length > width) {
        std::memset(out, '*', width);
        return false;
    }
    fillSpaces(out, width - length);
    char* end = out + width;
    if (decimals > 0) {
        std::memset(end - decimals, '0', decimals);
        end -= decimals;
        *--end = '.';
    }
    putDigitsBefore(end, magnitude, digits);
    if (value < 0) end[-1 - static_cast<ptrdiff_t>(digits)] = '-';
    return true;
}

bool putNumberFromText(const FieldInfo& field, double value, std::string_view text, char* out)
{
    // At most 15 digits and the point: the digits make an exact integer.
    constexpr size_t kLongest = 16;
    const size_t width = field.width;
    const size_t decimals = field.decimals;
    const size_t size = text.size();
    if (size > width || size > kLongest || decimals >= std::size(kPowersOfTen) || !(value >= 0))
        return false;
    if (decimals > 0 ? size < decimals + 2 : size == 0) return false;
    const size_t whole = decimals > 0 ? size - decimals - 1 : size;
    const char* p = text.data();
    if ((p[0] == '0' && whole > 1) || (decimals > 0 && p[whole] != '.')) return false;
    // The digits as one integer: 12.50 is 1250 hundredths. The point, already
    // found where it belongs, is the one place a digit may be missing.
    int64_t digits = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned digit = unsigned(p[i]) - '0';
        if (digit > 9) {
            if (i == whole && decimals > 0) continue;
            return false;
        }
        digits = digits * 10 + int64_t(digit);
    }
    // They are the integer putNearInteger() would lay out, so its text is this one.
    const double scaled = value * kPowersOfTen[decimals];
    if (!(scaled < 1e12) || std::fabs(scaled - double(digits)) > 0.25) return false;
    fillSpaces(out, width - size);
    copyShortBytes(out + (width - size), p, size);
    return true;
}

bool putPlainNumber(const FieldInfo& field, std::string_view text, int plainDecimals, char* out)
{
    // Plain text of the field's decimals is what putNumberFromText() accepts.
    const size_t size = text.size();
    if (plainDecimals != field.decimals || size > field.width || size == 0) return false;
    fillSpaces(out, field.width - size);
    copyShortBytes(out + (field.width - size), text.data(), size);
    return true;
}

bool putNumberAsRead(const FieldInfo& field, double value, std::string_view text, int plainDecimals,
                     char* out)
{
    return plainDecimals == kNotPlainText ? putNumberFromText(field, value, text, out)
                                          : putPlainNumber(field, text, plainDecimals, out);
}

void putNumberText(const FieldInfo& field, double value, char* out)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.15g", value);
    putText(field, std::string_view(text, n > 0 ? size_t(n) : 0), out);
}

void putLogical(bool value, char* out)
{
    *out = value ? 'T' : 'F';
}

bool putDate(int year, int month, int day, char* out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    const int parts[3] = {year, month, day};
    const int widths[3] = {4, 2, 2};
    char* p = out;
    for (int i = 0; i < 3; ++i) {
        int v = parts[i];
        for (int k = widths[i] - 1; k >= 0; --k) {
            p[k] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        p += widths[i];
    }
    return true;
}

double readNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Only decimal text is a number here: "inf", "nan" and "***" read as 0.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0;
    double value = 0.0;
    const auto parsed = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (parsed.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

bool readLogical(char c)
{
    return logicalByte(c).value_or(false);
}

std::string_view trimRight(std::string_view text)
{
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return text.substr(0, n);
}

}  // namespace tables::codec
