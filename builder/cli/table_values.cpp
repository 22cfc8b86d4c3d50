// SPDX-License-Identifier: MIT
#include "table_values.h"

namespace vessa::cli {

namespace {

// Strips spaces only, so tabs and other bytes stay. The result is a view into the caller's bytes.
std::string_view trimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string fieldValue(std::string_view record, const tables::FieldInfo& field)
{
    // Also keeps substr from throwing; a record that ends inside the field gives the bytes it has.
    if (field.offset >= record.size()) return {};
    const std::string_view bytes = trimBlanks(record.substr(field.offset, field.width));
    if (field.type == 'L') {
        const std::optional<bool> value =
            bytes.size() == 1 ? tables::logicalByte(bytes[0]) : std::nullopt;
        return value ? (*value ? "T" : "F") : "";
    }
    return std::string(bytes);
}

std::string csvField(const std::string& value)
{
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) {
        // The added quote goes in ahead of the copied one: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace vessa::cli
