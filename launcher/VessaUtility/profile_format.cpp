// SPDX-License-Identifier: MIT
#include "profile_format.h"

namespace profiles {

namespace {

// Keeps every value on its own line: see doc/profile_format.md, "Content".
void appendEscaped(std::string& out, const std::string& value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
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
        text += field.name;
        text += '=';
        appendEscaped(text, field.value);
        text += '\n';
    }
    return text;
}

}  // namespace profiles
