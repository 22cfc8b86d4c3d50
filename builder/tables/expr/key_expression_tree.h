// SPDX-License-Identifier: MIT
#pragma once

// The compiled form of a KeyExpression, shared by its parser and evaluator.

#include <memory>
#include <string>
#include <vector>

#include "expr/key_expression.h"
#include "tables/record_layout.h"

namespace tables {

struct KeyExpression::Expr {
    enum class Kind {
        Field,
        Text,
        Number,
        Truth,
        Concat,
        Add,
        Subtract,
        Negate,
        Upper,
        Lower,
        Str,
        Dtos,
        Substr,
        Left,
        Right,
        Trim,
        Ltrim,
        Alltrim,
        Deleted,
        Equal,
        Exact,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        And,
        Or,
        Not,
    };
    Kind kind;
    Type type;
    size_t length = 0;                       // static text length of character results
    FieldInfo field;                         // Field
    std::string text;                        // Text
    double number = 0;                       // Number
    bool truth = false;                      // Truth
    int start = 0, count = 0, decimals = 0;  // SUBSTR / LEFT / RIGHT / STR arguments
    std::vector<std::unique_ptr<Expr>> args;
};

// A value met while evaluating: text for characters (and a date's YYYYMMDD
// text), number for numerics (and a date's Julian day), truth for logicals.
struct ExpressionValue {
    std::string text;
    double number = 0;
    bool truth = false;
};

std::unique_ptr<KeyExpression::Expr> parseExpression(std::string_view text,
                                                     const RecordLayout& layout,
                                                     std::string& error);

}  // namespace tables
