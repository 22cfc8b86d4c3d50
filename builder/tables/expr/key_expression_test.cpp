// SPDX-License-Identifier: MIT
#include "expr/key_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tables;

namespace {

// NAME C(10), AMT N(8,2), DT D, OK L, ZONE N(3).
RecordLayout layout()
{
    // Byte 0 of a record is the deletion flag, so the first field starts at offset 1. Each offset
    // is the previous offset plus the previous width, and ZONE at 28 with width 3 gives the record
    // length of 31. record() builds its bytes to these same positions, so the two must change
    // together.
    return RecordLayout({{"NAME", 'C', 1, 10, 0},
                         {"AMT", 'N', 11, 8, 2},
                         {"DT", 'D', 19, 8, 0},
                         {"OK", 'L', 27, 1, 0},
                         {"ZONE", 'N', 28, 3, 0}},
                        31);
}

// Text for a field must fit its width: a longer name, amt or zone makes the unsigned padding count
// wrap to a huge value, and the string constructor throws.
std::string record(const std::string& name, const std::string& amt, const std::string& dt, char ok,
                   const std::string& zone, char deleted = ' ')
{
    auto right = [](const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; };
    std::string r(1, deleted);
    r += name + std::string(10 - name.size(), ' ');
    r += right(amt, 8);
    // A non-empty date is copied as it stands, so it must be exactly eight characters or OK and
    // ZONE shift away from their offsets.
    r += dt.empty() ? std::string(8, ' ') : dt;
    r += ok;
    r += right(zone, 3);
    return r;
}

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a signed char, a byte such as C0 would be negative and index
    // before the start of digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string keyOf(const std::string& expression, const std::string& rec)
{
    Result<KeyExpression> e = KeyExpression::compile(expression, layout());
    EXPECT_TRUE(e.ok()) << expression << ": " << e.status().message();
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed compile is
    // recorded by EXPECT_TRUE and this return keeps value() from being reached.
    if (!e.ok()) return "";
    std::string key;
    e.value().makeKey(reinterpret_cast<const uint8_t*>(rec.data()), key);
    // Every key built through this helper is also checked against the length fixed at compile
    // time, whatever the record holds.
    EXPECT_EQ(key.size(), e.value().keyLength()) << expression;
    return key;
}

TEST(KeyExpressionTest, NumericAndDateKeysUseTheSortableDoubleBytes)
{
    // The bytes are the big-endian IEEE double with the sign bit set for zero and positives, and
    // with all bits inverted for negatives. So 12.5, stored as 40 29 00..., becomes C0 29 00...,
    // and -0.5, stored as BF E0 00..., becomes 40 1F FF.... Dates go through the same form as
    // Julian day numbers: 20000101 is day 2451545.
    struct Case {
        std::string amt, dt, expression, bytes;
    } cases[] = {
        {"0.00", "", "AMT", "80 00 00 00 00 00 00 00"},
        {"", "", "AMT", "80 00 00 00 00 00 00 00"},  // blank indexes as 0
        {"12.50", "", "AMT", "C0 29 00 00 00 00 00 00"},
        {"-0.50", "", "AMT", "40 1F FF FF FF FF FF FF"},
        {"-71.29", "", "AMT", "3F AE 2D 70 A3 D7 0A 3C"},
        {"-0.00", "", "AMT", "80 00 00 00 00 00 00 00"},  // minus zero sorts as zero
        {"1", "20000101", "DT", "C1 42 B4 2C 80 00 00 00"},
        {"1", "20240229", "DT", "C1 42 C5 69 00 00 00 00"},
        {"1", "", "DT", "80 00 00 00 00 00 00 00"},
        {"1", "20230229", "DT", "80 00 00 00 00 00 00 00"},  // not a real date: as blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(keyOf(c.expression, record("x", c.amt, c.dt, 'T', "1"))), c.bytes)
            << c.amt << c.dt;
    }
    EXPECT_EQ(julianDay(1, 1, 1), 1721426);
    // Of two negatives, the one further from zero has the larger raw bits, so this pair fails if
    // negatives are not inverted. The next pairs cross zero and step from zero to a tiny positive
    // value.
    EXPECT_LT(numericKey(-3), numericKey(-2.5));
    EXPECT_LT(numericKey(-2.5), numericKey(0));
    EXPECT_LT(numericKey(0), numericKey(1e-300));
    EXPECT_LT(numericKey(7), numericKey(70));
}

TEST(KeyExpressionTest, CharacterExpressionsGiveFixedLengthKeys)
{
    // NAME holds two leading blanks and, once padded to ten, two trailing ones, so each trimming
    // function gives a different result.
    const std::string rec = record("  usa Ab", "12.50", "20240229", 'T', "7");
    // Trimming does not shorten a key: blanks removed inside the expression come back at its end.
    // TRIM(NAME)+"|" has the static length 10 + 1, so the nine characters "  usa Ab|" are padded
    // to 11. RIGHT counts the field's padding too, which is why its four characters end in two
    // blanks.
    struct Case {
        std::string expression, key;
    } cases[] = {
        {"NAME", "  usa Ab  "},
        {"upper(name)", "  USA AB  "},
        {"LOWER(NAME)", "  usa ab  "},
        {"NAME+STR(ZONE,2)", "  usa Ab   7"},
        {"STR(ZONE)", "         7"},
        {"STR(AMT,6,1)", "  12.5"},
        {"STR(AMT,4,2)", "12.5"},  // decimals give way before the number overflows
        {"DTOS(DT)+NAME", "20240229  usa Ab  "},
        {"SUBSTR(NAME,3,3)", "usa"},
        {"SUBS(NAME,9)", "  "},
        {"LEFT(NAME,5)", "  usa"},
        {"RIGHT(NAME,4)", "Ab  "},
        {"TRIM(NAME)+\"|\"", "  usa Ab|  "},
        {"ALLTRIM(NAME)+'|'", "usa Ab|    "},
        {"LTRIM(NAME)+[|]", "usa Ab  |  "},
        {"OK", "T"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyOf(c.expression, rec), c.key) << c.expression;
    }
    // Without a third argument STR keeps no decimals, and the four integer digits still do not fit
    // in three places, so the result is filled with asterisks at the requested width.
    EXPECT_EQ(keyOf("STR(AMT,3)", record("x", "1234.50", "", 'F', "1")), "***");
    // A negative value that rounds to zero loses its minus sign.
    EXPECT_EQ(keyOf("STR(AMT,5,1)", record("x", "-0.04", "", 'F', "1")), "  0.0");
    EXPECT_EQ(keyOf("STR(AMT,5)", record("x", "2.50", "", 'F', "1")),
              "    3");  // half away from zero
    EXPECT_EQ(keyOf("STR(AMT,5)", record("x", "-2.50", "", 'F', "1")), "   -3");
    // A blank date still fills its eight places, which keeps the key length fixed.
    EXPECT_EQ(keyOf("DTOS(DT)", record("x", "1", "", 'F', "1")), "        ");
    EXPECT_EQ(keyOf("OK", record("x", "1", "", ' ', "1")), "F");
}

TEST(KeyExpressionTest, FiltersCompareNumbersTextAndLogicals)
{
    const std::string rec = record("USA", "12.50", "20240229", 'T', "44");
    const std::string deleted = record("USA", "12.50", "20240229", 'F', "44", '*');
    // With =, text is compared only as far as the right operand reaches, so "USA" = "US" holds,
    // while == also counts what follows. Ordering is not cut short in that way: NAME > 'US' is
    // true for the same record.
    struct Case {
        std::string filter;
        bool onRecord;
    } cases[] = {
        {"ZONE < 50", true},
        {"ZONE >= 45", false},
        {"ZONE = 44 .AND. AMT > 12", true},
        {"ZONE # 44", false},
        {"ZONE <> 44 .or. OK", true},
        {".NOT. OK", false},
        {"!(AMT != 12.5)", true},
        {"NAME = \"US\"", true},
        {"NAME == \"US\"", false},
        {"NAME = 'USA'", true},
        {"NAME > 'US'", true},
        {"NAME < 'CAN'", false},
        {"AMT - 2.5 = 10", true},
        {"-AMT < 0 AND NOT DELETED()", true},
        {"OK = .T.", true},
        {"DTOS(DT) >= '2024'", true},
        {"DT > DT", false},
        {"(ZONE > 1 .OR. ZONE < 0) .AND. .F.", false},
    };
    for (const Case& c : cases) {
        Result<KeyExpression> e = KeyExpression::compile(c.filter, layout());
        ASSERT_TRUE(e.ok()) << c.filter << ": " << e.status().message();
        // isTrue() is asked only of expressions whose type is Logical, so the type is asserted
        // first.
        ASSERT_EQ(e.value().type(), KeyExpression::Type::Logical) << c.filter;
        EXPECT_EQ(e.value().isTrue(reinterpret_cast<const uint8_t*>(rec.data())), c.onRecord)
            << c.filter;
    }
    // The flag is read from byte 0 of the record, where '*' means deleted and a blank means not.
    Result<KeyExpression> del = KeyExpression::compile("DELETED()", layout());
    ASSERT_TRUE(del.ok());
    EXPECT_TRUE(del.value().isTrue(reinterpret_cast<const uint8_t*>(deleted.data())));
    EXPECT_FALSE(del.value().isTrue(reinterpret_cast<const uint8_t*>(rec.data())));
}

TEST(KeyExpressionTest, RejectsWhatItCannotEvaluateWithAReason)
{
    // Each reason is looked for as a part of the message, so the message may hold more text around
    // it. All of these fail in compile(), before any record is seen. SUBSTR(NAME,11) is among them
    // because NAME's width of 10 already shows that nothing would be left.
    struct Case {
        std::string expression, reason;
    } cases[] = {
        {"NOSUCH", "unknown field 'NOSUCH'"},
        {"SOUNDEX(NAME)", "unknown function 'SOUNDEX'"},
        {"NAME + ZONE", "cannot add numeric to character"},
        {"UPPER(ZONE)", "UPPER needs a character argument 1"},
        {"STR(ZONE, ZONE)", "STR length must be a whole number"},
        {"NAME = 3", "cannot compare character with numeric"},
        {"ZONE < 50 .AND. NAME", ".AND. needs logical operands"},
        {"UPPER(NAME", "missing ')'"},
        {"NAME)", "unexpected ')'"},
        {"'abc", "unterminated text"},
        {"", "expression ends too early"},
        {"AMT*2", "unexpected '*'"},
        {"SUBSTR(NAME,0,2)", "SUBSTR start must be 1 or more"},
        {"SUBSTR(NAME,11)", "the expression gives empty text"},
    };
    for (const Case& c : cases) {
        Result<KeyExpression> e = KeyExpression::compile(c.expression, layout());
        ASSERT_FALSE(e.ok()) << c.expression;
        EXPECT_NE(e.status().message().find(c.reason), std::string::npos)
            << c.expression << " -> " << e.status().message();
    }
}

TEST(KeyExpressionTest, ReportsKeyTypeAndLength)
{
    // Type and length come from the expression and layout alone. A date reports 'N' and 8 because
    // its key is a double, concatenation adds the lengths (8 + 10 for DTOS(DT)+NAME), and
    // LEFT(NAME,20) is capped at the field's 10.
    struct Case {
        std::string expression;
        char type;
        uint16_t length;
    } cases[] = {
        {"NAME", 'C', 10},
        {"AMT", 'N', 8},
        {"DT", 'N', 8},
        {"OK", 'L', 1},
        {"NAME+STR(ZONE,2)", 'C', 12},
        {"DTOS(DT)+NAME", 'C', 18},
        {"LEFT(NAME,20)", 'C', 10},
    };
    for (const Case& c : cases) {
        Result<KeyExpression> e = KeyExpression::compile(c.expression, layout());
        ASSERT_TRUE(e.ok()) << c.expression;
        EXPECT_EQ(e.value().keyType(), c.type) << c.expression;
        EXPECT_EQ(e.value().keyLength(), c.length) << c.expression;
    }
}

}  // namespace

namespace {

// An expression reads the same from two records exactly when they agree on the
// fields it names (and on the deletion flag, for DELETED()).
TEST(KeyExpressionTest, ReadsSameComparesOnlyTheBytesTheExpressionReads)
{
    const std::string base = record("ALPHA", "1.50", "20240131", 'T', "7");
    // The first row changes every field but NAME and must still read the same. The later rows
    // mostly change one thing at a time, either a field the expression names or one it does not.
    // The last two differ from the base only in the deletion flag, which matters to DELETED() and
    // not to DTOS(DT).
    struct Case {
        std::string expression;
        std::string other;
        bool same;
    } cases[] = {
        {"NAME", record("ALPHA", "9.99", "19991231", 'F', "8"), true},
        {"NAME", record("ALPHB", "1.50", "20240131", 'T', "7"), false},
        {"UPPER(NAME)+STR(ZONE,3)", record("ALPHA", "2.00", "20240131", 'T', "7"), true},
        {"UPPER(NAME)+STR(ZONE,3)", record("ALPHA", "1.50", "20240131", 'T', "9"), false},
        {"AMT > 1 .AND. OK", record("ALPHA", "1.50", "20240131", 'F', "7"), false},
        {"DTOS(DT)", record("ALPHA", "1.50", "20240131", 'T', "7", '*'), true},
        {".NOT. DELETED()", record("ALPHA", "1.50", "20240131", 'T', "7", '*'), false},
    };
    for (const Case& c : cases) {
        Result<KeyExpression> e = KeyExpression::compile(c.expression, layout());
        ASSERT_TRUE(e.ok()) << c.expression;
        EXPECT_EQ(e.value().readsSame(reinterpret_cast<const uint8_t*>(base.data()),
                                      reinterpret_cast<const uint8_t*>(c.other.data())),
                  c.same)
            << c.expression;
    }
}

}  // namespace
