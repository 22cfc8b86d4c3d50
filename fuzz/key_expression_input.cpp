// SPDX-License-Identifier: MIT
#include "fuzz/key_expression_input.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "expr/key_expression.h"
#include "fuzz/fuzz_check.h"
#include "tables/record_layout.h"

namespace vessa::fuzz {

namespace {

// Every field type the tables know, and one they only keep.
tables::RecordLayout fuzzLayout()
{
    std::vector<tables::FieldInfo> fields = {
        {"KEY", 'C', 0, 13, 0},  {"COUNTRY", 'C', 0, 3, 0}, {"ZONE", 'N', 0, 3, 0},
        {"RATE", 'N', 0, 12, 2}, {"FACTOR", 'F', 0, 10, 4}, {"LB", 'L', 0, 1, 0},
        {"STAMP", 'D', 0, 8, 0}, {"NOTE", 'M', 0, 10, 0},   {"WIDE", 'C', 0, 254, 0},
    };
    // Fields are packed one after another from byte 1, leaving byte 0 outside them: KEY starts at
    // 1, COUNTRY at 14, ZONE at 17. After the last field the offset is 315, which serves as the
    // record length.
    uint32_t offset = 1;
    for (tables::FieldInfo& field : fields) {
        field.offset = offset;
        offset += field.width;
    }
    return tables::RecordLayout(std::move(fields), offset);
}

// The record is passed on as a bare pointer, so it must hold the layout's full record length. The
// logical value is asked for only when the expression has that type, and its result is dropped.
void checkKeys(const tables::KeyExpression& expression, const std::string& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
    std::string key;
    expression.makeKey(bytes, key);
    fuzzCheck(key.size() == expression.keyLength(), "a key has the expression's key length");
    if (expression.type() == tables::KeyExpression::Type::Logical) (void)expression.isTrue(bytes);
}

}  // namespace

void fuzzKeyExpression(const uint8_t* data, size_t size)
{
    static const tables::RecordLayout layout = fuzzLayout();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first zero byte parts the expression from the record: "ZONE", a zero and "ab" compile
    // ZONE and start the record with ab. Without a zero the whole input is the expression.
    const size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);

    auto compiled = tables::KeyExpression::compile(text, layout);
    // A text that does not compile is an ordinary outcome, not a finding.
    if (!compiled.ok()) return;
    const tables::KeyExpression& expression = compiled.value();
    (void)expression.keyType();
    for (const auto& [offset, length] : expression.bytesRead()) {
        // Widened before adding, so that a large offset and length cannot wrap round and pass. A
        // range may end exactly at the record's end.
        fuzzCheck(offset + static_cast<uint64_t>(length) <= layout.recordLength(),
                  "an expression reads only bytes of the record");
    }

    const std::string blank(layout.recordLength(), ' ');
    std::string filled = blank;
    if (nul != std::string_view::npos) {
        const std::string_view bytes = input.substr(nul + 1);
        // Both sides are cut to the same count, so the record keeps its length: surplus bytes are
        // dropped and a short tail leaves blanks behind it.
        filled.replace(0, std::min(bytes.size(), filled.size()), bytes.substr(0, filled.size()));
    }
    checkKeys(expression, blank);
    checkKeys(expression, filled);
    (void)expression.readsSame(reinterpret_cast<const uint8_t*>(blank.data()),
                               reinterpret_cast<const uint8_t*>(filled.data()));
}

}  // namespace vessa::fuzz
