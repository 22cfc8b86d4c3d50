// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "expr/key_expression_tree.h"

namespace tables {

namespace {

using Expr = KeyExpression::Expr;
using Kind = Expr::Kind;
using Type = KeyExpression::Type;
using ExprPtr = std::unique_ptr<Expr>;

// Parses expression text by recursive descent into a tree of typed nodes. Each precedence level
// calls the next tighter one, from parseOr through parseAnd, parseNot, parseComparison,
// parseAdditive and parseUnary to parsePrimary, which returns to parseOr for parentheses and
// function arguments. All of them advance the shared m_pos. Types are checked and text lengths
// worked out as each node is built, so evaluation need not repeat it. On an error fail records the
// message and a null pointer travels up through every level to parseExpression.
constexpr size_t kMaxTextLength = 240;  // longest key an index page takes

// Ties a spelling to a node kind; the name is also what error messages print, even when the
// expression used a shortened form.
struct Function {
    const char* name;
    Kind kind;
};
// call takes the first entry that matches. No two names here share their first four letters; if a
// new one did, its short form would go to the earlier entry.
constexpr Function kFunctions[] = {
    {"UPPER", Kind::Upper}, {"LOWER", Kind::Lower},     {"STR", Kind::Str},
    {"DTOS", Kind::Dtos},   {"SUBSTR", Kind::Substr},   {"LEFT", Kind::Left},
    {"RIGHT", Kind::Right}, {"TRIM", Kind::Trim},       {"RTRIM", Kind::Trim},
    {"LTRIM", Kind::Ltrim}, {"ALLTRIM", Kind::Alltrim}, {"DELETED", Kind::Deleted},
};

const char* typeName(Type t)
{
    switch (t) {
        case Type::Character:
            return "character";
        case Type::Numeric:
            return "numeric";
        case Type::Date:
            return "date";
        case Type::Logical:
            return "logical";
    }
    return "?";
}

// Serves for one parse, since m_pos and m_error are not reset. The text and the layout must
// outlive the parser but not the tree, whose nodes hold their own copies of literals and fields.
class Parser {
public:
    Parser(std::string_view text, const RecordLayout& layout) : m_text(text), m_layout(layout) {}

    // Text left over after a complete expression is an error: "A B" stops at B, position 3.
    ExprPtr parseAll()
    {
        ExprPtr e = parseOr();
        skipSpace();
        if (e && m_pos < m_text.size()) fail("unexpected '" + std::string(1, m_text[m_pos]) + "'");
        return m_error.empty() ? std::move(e) : nullptr;
    }
    const std::string& error() const { return m_error; }

private:
    // Keeps the first message only, so the innermost cause survives while callers unwind. The
    // position is 1-based and shows how far parsing had come, which for a type mismatch is after
    // the right operand.
    void fail(const std::string& message)
    {
        if (m_error.empty()) m_error = message + " at position " + std::to_string(m_pos + 1);
    }
    void skipSpace()
    {
        // The cast is needed because isspace is undefined for negative char values.
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    // Skips blanks even when there is no match, so after a match m_pos stands on the symbol itself
    // and a caller may step over it by hand.
    bool peekIs(std::string_view s)
    {
        skipSpace();
        return m_text.substr(m_pos, s.size()) == s;
    }
    // Looks at no word boundary, so it suits symbols; words go through acceptWord.
    bool accept(std::string_view s)
    {
        if (!peekIs(s)) return false;
        m_pos += s.size();
        return true;
    }
    // .AND. / AND style keywords, any case.
    bool acceptWord(std::string_view word)
    {
        skipSpace();
        const std::string dotted = "." + std::string(word) + ".";
        // The dots delimit the word, so A.AND.B needs no blanks.
        if (equalsIgnoringCase(m_text.substr(m_pos, dotted.size()), dotted)) {
            m_pos += dotted.size();
            return true;
        }
        const std::string_view bare = m_text.substr(m_pos, word.size());
        const size_t after = m_pos + word.size();
        // A bare word must end here, or a name such as ORDER would be taken for OR.
        if (equalsIgnoringCase(bare, word) &&
            (after >= m_text.size() ||
             !(std::isalnum(static_cast<unsigned char>(m_text[after])) || m_text[after] == '_'))) {
            m_pos = after;
            return true;
        }
        return false;
    }

    // `length` is the greatest number of characters a text node can give; nodes of other types
    // leave it 0.
    ExprPtr make(Kind kind, Type type, size_t length = 0)
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->type = type;
        e->length = length;
        return e;
    }
    ExprPtr binary(Kind kind, Type type, ExprPtr a, ExprPtr b, size_t length = 0)
    {
        ExprPtr e = make(kind, type, length);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // The loop groups to the left, so A .OR. B .OR. C becomes (A .OR. B) .OR. C. .AND. binds
    // tighter because it is consumed one level down.
    ExprPtr parseOr()
    {
        ExprPtr left = parseAnd();
        while (left && acceptWord("OR")) {
            ExprPtr right = parseAnd();
            if (!right) return nullptr;
            if (left->type != Type::Logical || right->type != Type::Logical)
                return fail(".OR. needs logical operands"), nullptr;
            left = binary(Kind::Or, Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }
    ExprPtr parseAnd()
    {
        ExprPtr left = parseNot();
        while (left && acceptWord("AND")) {
            ExprPtr right = parseNot();
            if (!right) return nullptr;
            if (left->type != Type::Logical || right->type != Type::Logical)
                return fail(".AND. needs logical operands"), nullptr;
            left = binary(Kind::And, Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }
    // Sits above the comparisons, so .NOT. A = B negates the whole comparison. Calling itself
    // allows .NOT. to be repeated.
    ExprPtr parseNot()
    {
        // A "!" that begins "!=" is left alone, as it is a comparison and not a negation.
        if (acceptWord("NOT") || (peekIs("!") && !peekIs("!=") && accept("!"))) {
            ExprPtr operand = parseNot();
            if (!operand) return nullptr;
            if (operand->type != Type::Logical)
                return fail(".NOT. needs a logical operand"), nullptr;
            ExprPtr e = make(Kind::Not, Type::Logical);
            e->args.push_back(std::move(operand));
            return e;
        }
        return parseComparison();
    }
    // Takes one comparison at most: in A = B = C the second = is left over and parseAll reports
    // it. Parentheses allow (A = B) = .T.
    ExprPtr parseComparison()
    {
        ExprPtr left = parseAdditive();
        if (!left) return nullptr;
        // Longer symbols come before their own beginnings. With "<" ahead of "<=", A <= 5 would be
        // read as A < and then fail on the "=".
        static const std::pair<const char*, Kind> kOps[] = {
            {"==", Kind::Exact},   {"<>", Kind::NotEqual},  {"!=", Kind::NotEqual},
            {"#", Kind::NotEqual}, {"<=", Kind::LessEqual}, {">=", Kind::GreaterEqual},
            {"=", Kind::Equal},    {"<", Kind::Less},       {">", Kind::Greater},
        };
        for (const auto& [symbol, kind] : kOps) {
            if (!accept(symbol)) continue;
            ExprPtr right = parseAdditive();
            if (!right) return nullptr;
            // compareValues looks at the left operand's type only, so both must agree here.
            if (left->type != right->type) {
                return fail(std::string("cannot compare ") + typeName(left->type) + " with " +
                            typeName(right->type)),
                       nullptr;
            }
            if (left->type == Type::Logical && kind != Kind::Equal && kind != Kind::Exact &&
                kind != Kind::NotEqual) {
                return fail("logical values can only be tested for equality"), nullptr;
            }
            return binary(kind, Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }
    // Groups to the left, so 10 - 3 - 2 is 5. Texts can only be added, and dates take part in
    // neither operation.
    ExprPtr parseAdditive()
    {
        ExprPtr left = parseUnary();
        while (left) {
            const bool plus = peekIs("+");
            if (!plus && !peekIs("-")) break;
            // peekIs has already moved past the blanks, so this steps over the sign.
            ++m_pos;
            ExprPtr right = parseUnary();
            if (!right) return nullptr;
            if (plus && left->type == Type::Character && right->type == Type::Character) {
                // The sum of the longest possible parts: fields of 10 and 8 characters give 18,
                // whatever a trim removes later.
                const size_t length = left->length + right->length;
                if (length > kMaxTextLength)
                    return fail("text longer than 240 characters"), nullptr;
                left = binary(Kind::Concat, Type::Character, std::move(left), std::move(right),
                              length);
            } else if (left->type == Type::Numeric && right->type == Type::Numeric) {
                left = binary(plus ? Kind::Add : Kind::Subtract, Type::Numeric, std::move(left),
                              std::move(right));
            } else {
                return fail(std::string("cannot ") + (plus ? "add " : "subtract ") +
                            typeName(right->type) + " to " + typeName(left->type)),
                       nullptr;
            }
        }
        return left;
    }
    // Binds tighter than + and -, so -A + B is (-A) + B, and A - -1 is accepted.
    ExprPtr parseUnary()
    {
        if (accept("-")) {
            ExprPtr operand = parseUnary();
            if (!operand) return nullptr;
            if (operand->type != Type::Numeric) return fail("minus needs a number"), nullptr;
            ExprPtr e = make(Kind::Negate, Type::Numeric);
            e->args.push_back(std::move(operand));
            return e;
        }
        return parsePrimary();
    }
    ExprPtr parsePrimary()
    {
        skipSpace();
        if (m_pos >= m_text.size()) return fail("expression ends too early"), nullptr;
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            ExprPtr inner = parseOr();
            if (!inner) return nullptr;
            if (!accept(")")) return fail("missing ')'"), nullptr;
            return inner;
        }
        // There is no escape character; text containing one kind of quote has to be written with
        // another. A "[" closes with "]".
        if (c == '"' || c == '\'' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t end = m_text.find(close, m_pos + 1);
            if (end == std::string_view::npos) return fail("unterminated text"), nullptr;
            // Both delimiters are left out: for 'AB' at position 0 the closing quote is at 3 and
            // the length is 2.
            ExprPtr e = make(Kind::Text, Type::Character, end - m_pos - 1);
            e->text = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
            if (e->length > kMaxTextLength) return fail("text longer than 240 characters"), nullptr;
            m_pos = end + 1;
            return e;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // The current character is a digit or a dot, so only the dotted forms can match here.
            // A field called T starts with a letter and goes to name() instead.
            if (acceptWord("T") || acceptWord("Y")) return truth(true);
            if (acceptWord("F") || acceptWord("N")) return truth(false);
            return number();
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return name();
        return fail("unexpected '" + std::string(1, c) + "'"), nullptr;
    }
    ExprPtr truth(bool value)
    {
        ExprPtr e = make(Kind::Truth, Type::Logical);
        e->truth = value;
        return e;
    }
    // Takes digits and dots only: a sign belongs to parseUnary, and an exponent is not understood.
    ExprPtr number()
    {
        size_t end = m_pos;
        while (end < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[end])) || m_text[end] == '.'))
            ++end;
        double value = 0;
        const auto [ptr, ec] = std::from_chars(m_text.data() + m_pos, m_text.data() + end, value);
        // from_chars stops at the first character it cannot use, so for 1.2.3 it ends before the
        // second dot and the number is refused.
        if (ec != std::errc() || ptr != m_text.data() + end) return fail("bad number"), nullptr;
        m_pos = end;
        ExprPtr e = make(Kind::Number, Type::Numeric);
        e->number = value;
        return e;
    }
    ExprPtr name()
    {
        const size_t begin = m_pos;
        while (m_pos < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        const std::string_view word = m_text.substr(begin, m_pos - begin);
        // The parenthesis alone tells a function from a field, so a field may be called LEFT.
        // Blanks may stand before it.
        if (peekIs("(")) {
            ++m_pos;
            return call(word);
        }
        const FieldInfo* field = m_layout.find(word);
        if (field == nullptr) return fail("unknown field '" + std::string(word) + "'"), nullptr;
        // Offset 0 belongs to the deletion flag, so no field can start there. The end is checked
        // once here because readField does not check it for each record.
        if (field->offset + field->width > m_layout.recordLength() || field->offset == 0) {
            return fail("field '" + std::string(word) + "' lies outside the record"), nullptr;
        }
        Type type;
        switch (field->type) {
            case 'C':
                type = Type::Character;
                break;
            case 'N':
            case 'F':
                type = Type::Numeric;
                break;
            case 'D':
                type = Type::Date;
                break;
            case 'L':
                type = Type::Logical;
                break;
            default:
                return fail("field '" + std::string(word) + "' has type " + field->type +
                            ", which keys cannot use"),
                       nullptr;
        }
        ExprPtr e = make(Kind::Field, type, type == Type::Character ? field->width : 0);
        // The node copies the field, so evaluating needs only the record and not the layout.
        e->field = *field;
        return e;
    }
    // SUBS and SUBST match SUBSTR, SUB does not; STR, shorter than four letters, must be written
    // whole. The size test comes before the comparison so that a longer word never matches on its
    // beginning.
    static bool matchesFunction(std::string_view word, std::string_view name)
    {
        // xBase accepts a function name cut to four letters or more.
        return word.size() >= std::min<size_t>(4, name.size()) && word.size() <= name.size() &&
               equalsIgnoringCase(word, name.substr(0, word.size()));
    }
    // Demands a literal because the result length has to be known at compile time: 2 + 3 is an Add
    // node and -1 a Negate node, so both are refused.
    bool integerArgument(const ExprPtr& arg, int& out, const char* what)
    {
        // The range first: casting a number beyond int's range is undefined.
        if (arg->kind != Kind::Number || !(arg->number >= 0 && arg->number <= 1000) ||
            arg->number != static_cast<int>(arg->number)) {
            fail(std::string(what) + " must be a whole number written in the expression");
            return false;
        }
        out = static_cast<int>(arg->number);
        return true;
    }
    // Starts just after the opening parenthesis. Each argument goes through parseOr, so calls and
    // whole conditions can be nested.
    ExprPtr call(std::string_view word)
    {
        const Function* function = nullptr;
        for (const Function& f : kFunctions) {
            if (matchesFunction(word, f.name)) {
                function = &f;
                break;
            }
        }
        if (function == nullptr)
            return fail("unknown function '" + std::string(word) + "'"), nullptr;
        std::vector<ExprPtr> args;
        if (!accept(")")) {
            // A comma must be followed by another argument, so LEFT(A,) fails on the ")".
            do {
                ExprPtr arg = parseOr();
                if (!arg) return nullptr;
                args.push_back(std::move(arg));
            } while (accept(","));
            if (!accept(")"))
                return fail("missing ')' after the arguments of " + std::string(function->name)),
                       nullptr;
        }
        return function_(*function, std::move(args));
    }
    // A function call with its arguments parsed: checks their count and
    // types and works out the result's type and length.
    ExprPtr function_(const Function& f, std::vector<ExprPtr> args)
    {
        ExprPtr e;
        switch (f.kind) {
            case Kind::Deleted:
                if (!argumentCount(f, args, 0, 0)) return nullptr;
                return make(Kind::Deleted, Type::Logical);
            case Kind::Upper:
            case Kind::Lower:
            case Kind::Trim:
            case Kind::Ltrim:
            case Kind::Alltrim:
                if (!argumentCount(f, args, 1, 1) || !argumentType(f, args, 0, Type::Character))
                    return nullptr;
                // How much a trim removes is known only per record, so the argument's full length
                // stays as the upper bound.
                e = make(f.kind, Type::Character, args[0]->length);
                break;
            case Kind::Dtos:
                if (!argumentCount(f, args, 1, 1) || !argumentType(f, args, 0, Type::Date))
                    return nullptr;
                e = make(f.kind, Type::Character, 8);
                break;
            case Kind::Str:
                e = strCall(f, args);
                break;
            case Kind::Substr:
                e = substrCall(f, args);
                break;
            case Kind::Left:
            case Kind::Right:
                e = leftOrRightCall(f, args);
                break;
            default:
                return fail("unknown function '" + std::string(f.name) + "'"), nullptr;
        }
        if (!e) return nullptr;
        // The helpers for STR, SUBSTR, LEFT and RIGHT have cut `args` down to the first argument
        // by now; their constants live in the node.
        e->args = std::move(args);
        return e;
    }

    // Both limits are inclusive. Must run before argumentType, which indexes `args` unchecked; the
    // || in the callers keeps that order.
    bool argumentCount(const Function& f, const std::vector<ExprPtr>& args, size_t low, size_t high)
    {
        if (args.size() >= low && args.size() <= high) return true;
        fail(std::string(f.name) + " takes " + std::to_string(low) +
             (low == high ? "" : " to " + std::to_string(high)) + " arguments");
        return false;
    }

    bool argumentType(const Function& f, const std::vector<ExprPtr>& args, size_t i, Type t)
    {
        if (args[i]->type == t) return true;
        fail(std::string(f.name) + " needs a " + typeName(t) + " argument " +
             std::to_string(i + 1));
        return false;
    }

    // STR(n [, length [, decimals]]): the length and decimals are constants,
    // kept in the node; only the number stays an argument.
    ExprPtr strCall(const Function& f, std::vector<ExprPtr>& args)
    {
        if (!argumentCount(f, args, 1, 3) || !argumentType(f, args, 0, Type::Numeric))
            return nullptr;
        // Without a second argument the text is 10 characters wide.
        ExprPtr e = make(f.kind, Type::Character, 10);
        int length = 10;
        if (args.size() >= 2 && !integerArgument(args[1], length, "STR length")) return nullptr;
        if (args.size() == 3 && !integerArgument(args[2], e->decimals, "STR decimals"))
            return nullptr;
        // The upper limit also keeps the length within what strText's field width and buffer can
        // take. Decimals may exceed the length, as strText caps them.
        if (length < 1 || length > int(kMaxTextLength))
            return fail("STR length out of range"), nullptr;
        e->length = size_t(length);
        args.resize(1);
        return e;
    }

    // SUBSTR(text, start [, count]): start and count are constants.
    ExprPtr substrCall(const Function& f, std::vector<ExprPtr>& args)
    {
        if (!argumentCount(f, args, 2, 3) || !argumentType(f, args, 0, Type::Character))
            return nullptr;
        int start = 0;
        if (!integerArgument(args[1], start, "SUBSTR start")) return nullptr;
        if (start < 1) return fail("SUBSTR start must be 1 or more"), nullptr;
        const size_t source = args[0]->length;
        // From start 3 a text of 10 leaves 8 characters; a start of 11 or more leaves none.
        size_t length = size_t(start) <= source ? source - size_t(start) + 1 : 0;
        if (args.size() == 3) {
            int count = 0;
            if (!integerArgument(args[2], count, "SUBSTR length")) return nullptr;
            // SUBSTR of a 10-character text from 8 with count 5 gives 3, the characters that are
            // there.
            length = std::min(length, size_t(count));
        }
        ExprPtr e = make(f.kind, Type::Character, length);
        e->start = start;
        e->count = int(length);
        args.resize(1);
        return e;
    }

    // LEFT(text, count) and RIGHT(text, count): count is a constant.
    ExprPtr leftOrRightCall(const Function& f, std::vector<ExprPtr>& args)
    {
        if (!argumentCount(f, args, 2, 2) || !argumentType(f, args, 0, Type::Character))
            return nullptr;
        int count = 0;
        if (!integerArgument(args[1], count, f.name)) return nullptr;
        // A count beyond the text is cut to its length, so LEFT and RIGHT never widen it: a count
        // of 20 on 10 characters gives 10.
        ExprPtr e = make(f.kind, Type::Character, std::min(args[0]->length, size_t(count)));
        e->count = int(e->length);
        args.resize(1);
        return e;
    }

    std::string_view m_text;
    const RecordLayout& m_layout;
    // Index of the next unread character; it never passes m_text.size(), which the substr calls
    // rely on.
    size_t m_pos = 0;
    std::string m_error;
};

}  // namespace

// Gives either a tree and an empty `error`, or null and a message; whatever `error` held before is
// overwritten.
std::unique_ptr<KeyExpression::Expr> parseExpression(std::string_view text,
                                                     const RecordLayout& layout, std::string& error)
{
    Parser parser(text, layout);
    ExprPtr e = parser.parseAll();
    error = parser.error();
    return e;
}

}  // namespace tables
