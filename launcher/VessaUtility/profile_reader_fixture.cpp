// SPDX-License-Identifier: MIT
#include "profile_reader_fixture.h"

#include <sstream>

namespace profiles::testing {

namespace {

// Reads profile text back into name and value pairs, so that tests can show that escaping loses
// nothing. readProfileFields() splits each line first and unescape() then decodes both parts; one
// malformed part rejects the whole text instead of dropping a line.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return std::nullopt;  // always escaped in a profile
        } else if (text[i] != '\\') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            // Skipping the second backslash keeps it from starting another escape, so a doubled
            // backslash followed by x0A stays plain text.
            i += 1;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0 &&
                   hexDigit(text[i + 3]) >= 0) {
            // For \x0A this gives 0 * 16 + 10, a newline. Lower-case digits are refused, as the
            // writer emits upper case only.
            out.push_back(static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3])));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::optional<ProfileFields> readProfileFields(const std::string& text)
{
    ProfileFields fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == ';') continue;
        // The split has to precede unescaping: an '=' inside a name is still \x3D here, so the
        // first raw one is the separator.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return std::nullopt;
        std::optional<std::string> name = unescape(line.substr(0, equals));
        std::optional<std::string> value = unescape(line.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

}  // namespace profiles::testing
