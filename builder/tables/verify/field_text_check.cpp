// SPDX-License-Identifier: MIT
#include "verify/field_text_check.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dbf/dbf_format.h"
#include "expr/key_expression.h"

namespace tables::verify {

namespace {

// Checks the text of numeric, date, logical and memo fields in raw records. The constructor turns
// the descriptor of each such field inside the record into a rule, once, and check() then runs the
// rules over a record. Where its rule allows, a number of up to 16 bytes first goes through a mask
// test on 64-bit words; what that test turns down is read again byte by byte, and that reading has
// the last word. The rules keep pointers to the caller's FieldInfo objects, so those must outlive
// both the checks and the problems reported.
constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kSpaces = 0x2020202020202020ull;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Eight bytes at a time: most numeric fields of a rate table are blank.
bool allSpaces(const char* v, size_t n)
{
    // With n of 0 neither loop runs and the answer is true, which keeps a number of width 0 away
    // from numberTextProblem().
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, v + i, 8);
        if (word != kSpaces) return false;
    }
    for (; i < n; ++i)
        if (v[i] != ' ') return false;
    return true;
}

// What is wrong with a numeric field's text that is not blank; null when
// nothing. Optional leading blanks, a minus, digits, and a point followed by
// exactly the field's decimals. Byte by byte, and so it says what it finds.
const char* numberTextProblem(const char* v, size_t width, unsigned decimals)
{
    size_t i = 0;
    while (i < width && v[i] == ' ') ++i;
    // The text is not all blank, so width is at least 1 and i has stopped inside the field; both
    // reads here rely on that.
    if (v[width - 1] == ' ') return "is not right-aligned";
    if (v[i] == '-') ++i;
    size_t before = 0, after = 0;
    while (i < width && isDigit(v[i])) ++i, ++before;
    const bool point = i < width && v[i] == '.';
    if (point)
        for (++i; i < width && isDigit(v[i]); ++i) ++after;
    // i stops short of width at the first byte that fits nowhere, as in "1 2", and a lone "-" or
    // "." has no digits at all. ".50" passes with none before the point.
    if (i != width || before + after == 0) return "is not a number";
    if (decimals > 0 && (!point || after != decimals)) return "has not the field's decimals";
    if (decimals == 0 && point) return "has a decimal point, the field has no decimals";
    return nullptr;
}

const char* dateProblem(const char* v, size_t width)
{
    if (width != 8 || allSpaces(v, width))
        return nullptr;  // a wrong width is the descriptor's problem
    int parts[3] = {0, 0, 0};
    const int sizes[3] = {4, 2, 2};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < sizes[part]; ++i, ++at) {
            if (!isDigit(v[at])) return "is neither YYYYMMDD nor blank";
            parts[part] = parts[part] * 10 + (v[at] - '0');
        }
    }
    // A 0 from julianDay() is taken to mean that there is no such day.
    return julianDay(parts[0], parts[1], parts[2]) == 0 ? "is not a real date" : nullptr;
}

// Blank, or a block number: digits right-aligned.
const char* memoProblem(const char* v, size_t width)
{
    size_t i = 0;
    while (i < width && v[i] == ' ') ++i;
    if (i == width) return nullptr;
    for (; i < width; ++i)
        if (!isDigit(v[i])) return "is not a memo block number";
    return nullptr;
}

// The high bit of each byte that equals c; exact, no carry crosses bytes.
uint64_t equalBytes(uint64_t x, char c)
{
    const uint64_t y = x ^ (0x0101010101010101ull * uint8_t(c));
    // Equal bytes are 0 in y. Adding 0x7F to the low seven bits sets the high bit unless they are
    // 0, and the sum is at most 0xFE, so nothing carries. Or-ing y in catches bytes that differ in
    // the high bit alone.
    return ~(((y & ~kHigh) + ~kHigh) | y) & kHigh;
}
// The high bit of each byte that is an ASCII digit. The xor turns '0'..'9' into 0..9; adding 0x76
// takes 9 to 0x7F but 10 to 0x80, so a high bit in the sum or in t rules the byte out.
uint64_t digitBytes(uint64_t x)
{
    const uint64_t t = x ^ 0x3030303030303030ull;
    return ~(((t & ~kHigh) + 0x7676767676767676ull) | t) & kHigh;
}
uint64_t highBits(size_t from, size_t to)
{
    uint64_t mask = 0;
    for (size_t i = from; i < to; ++i) mask |= uint64_t(0x80) << (8 * i);
    return mask;
}

}  // namespace

FieldTextChecks::Rule FieldTextChecks::ruleFor(const FieldInfo& field, size_t recordLength)
{
    Rule rule{};
    rule.field = &field;
    rule.offset = field.offset;
    rule.width = field.width;
    rule.decimals = field.decimals;
    rule.kind = field.type == 'D'   ? Kind::Date
                : field.type == 'L' ? Kind::Logical
                : field.type == 'M' ? Kind::Memo
                                    : Kind::Number;
    if (rule.kind != Kind::Number) return rule;
    const size_t tail = std::min<size_t>(rule.width, 8);
    if (std::endian::native != std::endian::little || rule.width == 0 || rule.width > 16 ||
        (rule.decimals > 0 && rule.decimals + 1u >= tail) ||
        rule.offset + std::max<size_t>(rule.width, 8) > recordLength)
        return rule;
    rule.kind = Kind::ShortNumber;
    rule.lead = uint8_t(rule.width - tail);
    const size_t point = rule.decimals > 0 ? tail - rule.decimals - 1 : tail;
    rule.tail = highBits(0, tail);
    rule.tailBytes = (rule.tail >> 7) * 0xFF;
    rule.before = highBits(0, point);
    rule.point = rule.decimals > 0 ? highBits(point, point + 1) : 0;
    rule.after = rule.decimals > 0 ? highBits(point + 1, tail) : 0;
    rule.leadBytes = rule.lead == 0   ? 0
                     : rule.lead == 8 ? ~uint64_t(0)
                                      : (uint64_t(1) << (8 * rule.lead)) - 1;
    return rule;
}

FieldTextChecks::FieldTextChecks(const std::vector<FieldInfo>& fields, size_t recordLength)
{
    for (const FieldInfo& field : fields)
        if (field.type != '\0' && std::strchr("NFDLM", field.type) != nullptr &&
            field.offset + field.width <= recordLength) {
            const Rule rule = ruleFor(field, recordLength);
            (rule.kind == Kind::ShortNumber ? m_shortNumbers : m_rules).push_back(rule);
        }
}

namespace {

// Anything the masks do not accept goes to numberTextProblem(), which says
// what is wrong. `x` holds the last eight bytes, the lead is blank.
inline bool soundShortNumber(uint64_t x, uint64_t tail, uint64_t before, uint64_t point,
                             uint64_t after, uint8_t decimals)
{
    const uint64_t spaces = equalBytes(x, ' ') & tail;
    const uint64_t digits = digitBytes(x) & tail;
    const uint64_t text = before & ~spaces;
    const uint64_t first = text & (0 - text);
    const uint64_t rest = (equalBytes(x, '-') & first) != 0 ? text & ~first : text;
    return (digits & after) == after && (equalBytes(x, '.') & tail) == point &&
           (spaces & before & ~(first - 1)) == 0 &&  // no blank once the text began
           (digits & rest) == rest && (decimals > 0 || rest != 0);
}

}  // namespace

void FieldTextChecks::check(const char* record, std::vector<Problem>& found) const
{
    found.clear();
    for (const Rule& r : m_shortNumbers) {
        const char* v = record + r.offset;
        uint64_t x;
        bool sound = true;
        if (r.lead > 0) {
            std::memcpy(&x, v, 8);
            sound = ((x ^ kSpaces) & r.leadBytes) == 0;
        }
        std::memcpy(&x, v + r.lead, 8);
        // Blank is the usual answer, and the quickest.
        if (sound && ((x ^ kSpaces) & r.tailBytes) == 0) continue;
        if (sound && soundShortNumber(x, r.tail, r.before, r.point, r.after, r.decimals)) continue;
        if (const char* why = numberTextProblem(v, r.width, r.decimals))
            found.push_back({r.field, why});
    }
    const size_t shortProblems = found.size();
    for (const Rule& r : m_rules) {
        const char* v = record + r.offset;
        const char* why = nullptr;
        switch (r.kind) {
            case Kind::ShortNumber:
                break;  // checked above
            case Kind::Number:
                if (!allSpaces(v, r.width)) why = numberTextProblem(v, r.width, r.decimals);
                break;
            case Kind::Date:
                why = dateProblem(v, r.width);
                break;
            case Kind::Logical:
                // Readers take T F Y N (either case) as a value, blank and '?' as none.
                if (r.width == 1 && !logicalByte(*v) && *v != ' ' && *v != '?')
                    why = "is not a logical (T F Y N ? or blank)";
                break;
            case Kind::Memo:
                why = memoProblem(v, r.width);
                break;
        }
        if (why != nullptr) found.push_back({r.field, why});
    }
    // Told in the fields' order, as they stand in the record.
    if (shortProblems > 0 && found.size() > shortProblems) {
        std::inplace_merge(found.begin(), found.begin() + long(shortProblems), found.end(),
                           [](const Problem& a, const Problem& b) { return a.field < b.field; });
    }
}

}  // namespace tables::verify
