// SPDX-License-Identifier: MIT
#include "expr/key_expression.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dbf/field_codec.h"
#include "expr/key_expression_tree.h"

namespace tables {

namespace {

using Expr = KeyExpression::Expr;
using Kind = Expr::Kind;
using Type = KeyExpression::Type;

// Compiles the text of a key expression against a record layout, then evaluates it on raw record
// bytes to give a key or a truth. compile() takes a tree from the parser, fixes the key's type and
// length from its root and gathers the byte ranges the tree reads. makeKey() and isTrue() walk the
// tree through evaluate(), which leaves its result in the member of ExpressionValue that suits the
// type; a date fills both number and text. readsSame() compares only the gathered ranges, which
// tells whether two records would give the same result.
const char kBlankDate[] = "        ";

// Reads eight bytes at `p` as YYYYMMDD, whatever the field's width says. The day number goes to
// `number`, for comparing and for keys, and the eight characters to `text`, for DTOS().
void parseDate(const char* p, ExpressionValue& out)
{
    int parts[3] = {0, 0, 0};
    const int sizes[3] = {4, 2, 2};
    int at = 0;
    bool digits = true;
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < sizes[part]; ++i, ++at) {
            if (p[at] < '0' || p[at] > '9')
                digits = false;
            else
                parts[part] = parts[part] * 10 + (p[at] - '0');
        }
    }
    const int64_t day = digits ? julianDay(parts[0], parts[1], parts[2]) : 0;
    out.number = double(day);
    // A date with a non-digit, or one not in the calendar such as 20230229, becomes the same as a
    // blank one: day 0 and eight spaces.
    if (day == 0)
        out.text.assign(kBlankDate, 8);
    else
        out.text.assign(p, 8);
}

// STR(): right-aligned in `length`, written as a numeric field of that width
// is; decimals are dropped before the number overflows, and a number that
// still does not fit gives asterisks.
std::string strText(double value, size_t length, int decimals)
{
    FieldInfo field;
    field.type = 'N';
    // The width is a single byte, so `length` may be at most 255, which `out` has room for.
    field.width = static_cast<uint8_t>(length);
    char out[256];
    // More decimals than the length never fit.
    for (int d = std::min(decimals, static_cast<int>(length)); d >= 0; --d) {
        field.decimals = static_cast<uint8_t>(d);
        if (codec::putNumber(field, value, out)) return std::string(out, length);
    }
    return std::string(length, '*');
}

// Orders texts as if the shorter were padded with blanks, so "AB" and "AB  " are equal. Bytes
// compare unsigned, which puts those above 127 after ASCII.
int compareText(const std::string& a, const std::string& b)
{
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Declared ahead because compareValues() evaluates its operands, and evaluate() in turn reaches it
// through compare().
void evaluate(const Expr& e, const uint8_t* record, ExpressionValue& out);

// Returns the order as -1, 0 or 1 and reports equality apart from it, because the two can differ
// for texts: "USA" = "US" holds while the order is 1. Both operands must have the type of the
// first, which alone picks the comparison.
int compareValues(const Expr& e, const uint8_t* record, bool& equal)
{
    ExpressionValue a, b;
    evaluate(*e.args[0], record, a);
    evaluate(*e.args[1], record, b);
    switch (e.args[0]->type) {
        case Type::Character:
            if (e.kind == Kind::Exact) {
                // == pads nothing: "US" and "US " differ here.
                equal = a.text == b.text;
            } else if (b.text.size() <= a.text.size()) {
                // Without SET EXACT, "USA" = "US" holds: the right side decides the length.
                equal = a.text.compare(0, b.text.size(), b.text) == 0;
            } else {
                // With a longer right side only blanks may follow: "US" = "US " holds, "US" =
                // "USA" does not.
                equal = compareText(a.text, b.text) == 0;
            }
            return compareText(a.text, b.text);
        case Type::Logical:
            equal = a.truth == b.truth;
            return a.truth == b.truth ? 0 : (a.truth ? 1 : -1);
        // Numbers and dates. Dates compare by day number, so a blank one, being 0, comes before
        // any valid day.
        default:
            equal = a.number == b.number;
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
}

// A field of the record, read as its type is.
void readField(const Expr& e, const uint8_t* record, ExpressionValue& out)
{
    // Offsets count from the start of the record, whose first byte is the deletion flag.
    const char* p = reinterpret_cast<const char*>(record) + e.field.offset;
    switch (e.type) {
        case Type::Character:
            out.text.assign(p, e.field.width);
            break;
        case Type::Numeric:
            out.number = codec::readNumber(std::string_view(p, e.field.width));
            break;
        case Type::Date:
            parseDate(p, out);
            break;
        case Type::Logical:
            out.truth = codec::readLogical(*p);
            break;
    }
}

// UPPER, LOWER, SUBSTR, LEFT, RIGHT and the trims, on the text in `out`.
void applyTextFunction(const Expr& e, ExpressionValue& out)
{
    switch (e.kind) {
        case Kind::Upper:
        case Kind::Lower:
            // Only ASCII letters change; other bytes stay as they are, and so does the length.
            for (char& c : out.text) {
                if (e.kind == Kind::Upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                if (e.kind == Kind::Lower && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            }
            return;
        case Kind::Substr:
        case Kind::Left: {
            // SUBSTR counts from 1: start 2 and count 3 on "ABCDE" give from = 1 and "BCD". A
            // start past the end gives empty text; the check matters because std::string::substr
            // throws when the position lies beyond the size.
            const size_t from = e.kind == Kind::Substr ? size_t(e.start - 1) : 0;
            out.text =
                from < out.text.size() ? out.text.substr(from, size_t(e.count)) : std::string();
            return;
        }
        case Kind::Right:
            // RIGHT drops bytes from the front: 2 of "ABCDE" erases three and leaves "DE". A text
            // no longer than the count stays whole.
            if (out.text.size() > size_t(e.count))
                out.text.erase(0, out.text.size() - size_t(e.count));
            return;
        default:  // TRIM, LTRIM, ALLTRIM
            // On an all-blank text the search returns npos, and npos + 1 wraps to 0, so everything
            // is erased.
            if (e.kind != Kind::Ltrim) out.text.erase(out.text.find_last_not_of(' ') + 1);
            if (e.kind != Kind::Trim)
                out.text.erase(0, std::min(out.text.find_first_not_of(' '), out.text.size()));
            return;
    }
}

// The comparisons: =, ==, #, <, <=, >, >=.
void compare(const Expr& e, const uint8_t* record, ExpressionValue& out)
{
    bool equal = false;
    const int order = compareValues(e, record, equal);
    switch (e.kind) {
        case Kind::Equal:
        case Kind::Exact:
            out.truth = equal;
            break;
        case Kind::NotEqual:
            out.truth = !equal;
            break;
        case Kind::Less:
            out.truth = order < 0;
            break;
        case Kind::LessEqual:
            out.truth = order <= 0;
            break;
        case Kind::Greater:
            out.truth = order > 0;
            break;
        // Takes >=, but also whatever kind evaluate() has no case for, since its default ends up
        // here. A new kind needs its own case there.
        default:
            out.truth = order >= 0;
            break;
    }
}

void evaluate(const Expr& e, const uint8_t* record, ExpressionValue& out);

// Two operands joined: texts one after the other, numbers added or subtracted.
void evaluateJoin(const Expr& e, const uint8_t* record, ExpressionValue& out)
{
    // The right operand needs a value of its own: evaluated into `out`, it would overwrite the
    // left one.
    ExpressionValue right;
    evaluate(*e.args[0], record, out);
    evaluate(*e.args[1], record, right);
    if (e.kind == Kind::Concat)
        out.text += right.text;
    else
        out.number = e.kind == Kind::Add ? out.number + right.number : out.number - right.number;
}

// Sets the member that suits the expression's type; the others may keep what a nested step left in
// them, so callers must read only that one.
void evaluate(const Expr& e, const uint8_t* record, ExpressionValue& out)
{
    switch (e.kind) {
        case Kind::Field:
            readField(e, record, out);
            return;
        case Kind::Text:
            out.text = e.text;
            return;
        case Kind::Number:
            out.number = e.number;
            return;
        case Kind::Truth:
            out.truth = e.truth;
            return;
        case Kind::Deleted:
            out.truth = record[0] == '*';
            return;
        case Kind::Concat:
        case Kind::Add:
        case Kind::Subtract:
            evaluateJoin(e, record, out);
            return;
        case Kind::Negate:
            evaluate(*e.args[0], record, out);
            out.number = -out.number;
            return;
        case Kind::Upper:
        case Kind::Lower:
        case Kind::Substr:
        case Kind::Left:
        case Kind::Right:
        case Kind::Trim:
        case Kind::Ltrim:
        case Kind::Alltrim:
            evaluate(*e.args[0], record, out);
            applyTextFunction(e, out);
            return;
        case Kind::Str:
            evaluate(*e.args[0], record, out);
            out.text = strText(out.number, e.length, e.decimals);
            return;
        case Kind::Dtos:
            evaluate(*e.args[0], record, out);
            return;  // a date's text is YYYYMMDD already
        case Kind::And:
        case Kind::Or:
            evaluate(*e.args[0], record, out);
            // The left side settles OR when true and AND when false, and the right is then not
            // evaluated. Otherwise the result is simply the right side's truth.
            if (out.truth == (e.kind == Kind::Or)) return;
            evaluate(*e.args[1], record, out);
            return;
        case Kind::Not:
            evaluate(*e.args[0], record, out);
            out.truth = !out.truth;
            return;
        default:
            compare(e, record, out);
            return;
    }
}

}  // namespace

// Gives consecutive days consecutive numbers, with 0 kept for dates that don't exist. The month is
// checked before it is used as an index into kDays.
int64_t julianDay(int year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return 0;
    // Moves January and February to the end of the previous year, so the leap day comes last:
    // March is m = 0, February m = 11. For 2000-01-01, a = 1, y = 6799 and m = 10, and the sum
    // below is 2451545.
    const int64_t a = (14 - month) / 12;
    const int64_t y = year + 4800 - a;
    const int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Makes eight bytes whose order, compared as unsigned bytes, is the order of the numbers.
std::string numericKey(double value)
{
    if (value == 0) value = 0;  // -0 sorts with 0
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // Setting the sign bit puts positive numbers above negative ones; inverting a negative makes
    // the larger magnitude sort lower. 1.0 goes from 3FF0... to BFF0..., and -1.0 from BFF0... to
    // 400F....
    bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    std::string key(8, '\0');
    // Highest byte first, so the first byte that differs decides.
    for (int i = 0; i < 8; ++i) key[size_t(i)] = char(bits >> (56 - 8 * i));
    return key;
}

namespace {

// The record bytes an expression reads: its fields, and the deletion flag for DELETED().
void collectBytesRead(const Expr& e, std::vector<std::pair<uint32_t, uint32_t>>& out)
{
    if (e.kind == Kind::Field) out.emplace_back(e.field.offset, e.field.width);
    if (e.kind == Kind::Deleted) out.emplace_back(0, 1);
    for (const auto& arg : e.args) collectBytesRead(*arg, out);
}

}  // namespace

Result<KeyExpression> KeyExpression::compile(std::string_view text, const RecordLayout& layout)
{
    std::string error;
    std::unique_ptr<Expr> root = parseExpression(text, layout, error);
    if (!root) return Status::invalidArgument(error);
    KeyExpression compiled;
    compiled.m_text = std::string(text);
    compiled.m_type = root->type;
    switch (root->type) {
        case Type::Character:
            // A text key needs at least one byte, so an expression whose length is 0 is refused.
            if (root->length == 0)
                return Status::invalidArgument("the expression gives empty text");
            compiled.m_keyLength = uint16_t(root->length);
            break;
        case Type::Numeric:
        case Type::Date:
            compiled.m_keyLength = 8;
            break;
        case Type::Logical:
            compiled.m_keyLength = 1;
            break;
    }
    collectBytesRead(*root, compiled.m_bytesRead);
    // Merging looks only at the last range kept, so the ranges must come in order of offset.
    std::sort(compiled.m_bytesRead.begin(), compiled.m_bytesRead.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& [offset, length] : compiled.m_bytesRead) {
        // Ranges that merely touch are joined too: (1,4) and (5,3) become (1,7). Taking the larger
        // end keeps a range that lies inside the previous one from shortening it.
        if (!merged.empty() && offset <= merged.back().first + merged.back().second) {
            const uint32_t end =
                std::max(merged.back().first + merged.back().second, offset + length);
            merged.back().second = end - merged.back().first;
        } else {
            merged.emplace_back(offset, length);
        }
    }
    compiled.m_bytesRead = std::move(merged);
    // The tree is handed over last, since the steps above still read it through `root`.
    compiled.m_root = std::move(root);
    return compiled;
}

// An expression that reads no record bytes has no ranges, so any two records count as the same.
bool KeyExpression::readsSame(const uint8_t* a, const uint8_t* b) const
{
    for (const auto& [offset, length] : m_bytesRead) {
        if (std::memcmp(a + offset, b + offset, length) != 0) return false;
    }
    return true;
}

// Dates answer 'N' like numbers, because their key is the day number in numericKey() form.
char KeyExpression::keyType() const
{
    switch (m_type) {
        case Type::Character:
            return 'C';
        case Type::Logical:
            return 'L';
        default:
            return 'N';
    }
}

// The pointer leads into the compiled tree, so it must not outlive that tree.
const FieldInfo* KeyExpression::fieldAlone() const
{
    const Expr& e = *m_root;
    return e.kind == Kind::Field && e.type == Type::Character && e.field.type == 'C' ? &e.field
                                                                                     : nullptr;
}

void KeyExpression::makeKey(const uint8_t* record, std::string& out) const
{
    const Expr& e = *m_root;
    if (e.kind == Kind::Field && e.type == Type::Character) {  // the common case, without copies
        out.assign(reinterpret_cast<const char*>(record) + e.field.offset, e.field.width);
        return;
    }
    ExpressionValue value;
    evaluate(e, record, value);
    switch (m_type) {
        case Type::Character:
            out = std::move(value.text);
            // Keys have one fixed length, so a text shortened by a trim, for instance, is filled
            // up with blanks.
            out.resize(m_keyLength, ' ');
            break;
        case Type::Numeric:
        case Type::Date:
            out = numericKey(value.number);
            break;
        case Type::Logical:
            out.assign(1, value.truth ? 'T' : 'F');
            break;
    }
}

// Meant for a logical expression: for other types evaluate() has no need to set `truth`.
bool KeyExpression::isTrue(const uint8_t* record) const
{
    ExpressionValue value;
    evaluate(*m_root, record, value);
    return value.truth;
}

}  // namespace tables
