// SPDX-License-Identifier: MIT
#include "profile_format.h"

#include <string_view>

namespace profiles {

namespace {

// Bytes that would end a field name or make its line look like a comment.
constexpr std::string_view kNameSeparators = "=;";

// Keeps every name and value on its own line: see doc/profile_format.md,
// "Content". Bytes of `alsoHex` are written as \xHH too.
void appendEscaped(std::string& out, std::string_view text, std::string_view alsoHex = {})
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F || alsoHex.find(c) != std::string_view::npos) {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace

std::string formatProfile(const ContractRecord& record)
{
    std::string text = "; contract record " + std::to_string(record.recno) + "\n";
    for (const ContractField& field : record.fields) {
        appendEscaped(text, field.name, kNameSeparators);
        text += '=';
        appendEscaped(text, field.value);
        text += '\n';
    }
    return text;
}

}  // namespace profiles
