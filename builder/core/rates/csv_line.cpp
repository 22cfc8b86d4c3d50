// SPDX-License-Identifier: MIT
#include "rates/csv_line.h"

#include <string>

namespace vessa {

int SplitCsvLine(std::string_view line, StringList& fields)
{
    fields.clear();
    std::string joined;
    size_t pos = 0;
    const size_t end = line.size();
    while (pos < end) {
        size_t comma;
        if (line[pos] == '"') {
            // Quoted: the text up to the closing quote, commas included, then
            // whatever follows it unquoted up to the next comma. Without a
            // closing quote the field runs to the end of the line.
            const size_t open = pos + 1;
            const size_t close = line.find('"', open);
            if (close == std::string_view::npos) {
                fields.add(line.substr(open));
                break;
            }
            comma = line.find(',', close + 1);
            const size_t tailEnd = comma == std::string_view::npos ? end : comma;
            joined.assign(line.substr(open, close - open));
            joined.append(line.substr(close + 1, tailEnd - close - 1));
            fields.add(joined);
        } else {
            // Unquoted: every character up to the next comma, quotes included.
            comma = line.find(',', pos);
            const size_t fieldEnd = comma == std::string_view::npos ? end : comma;
            fields.add(line.substr(pos, fieldEnd - pos));
        }
        if (comma == std::string_view::npos) break;
        pos = comma + 1;  // a comma at the very end starts no further field
    }
    return fields.count();
}

bool SplitPlainCsvLine(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    if (line.find('"') != std::string_view::npos) return false;
    // Fields are short: a plain scan for each comma costs less than a search call.
    const char* const end = line.data() + line.size();
    for (const char* start = line.data(); start < end;) {
        const char* comma = start;
        while (comma < end && *comma != ',') ++comma;
        fields.emplace_back(start, size_t(comma - start));
        if (comma == end) break;
        start = comma + 1;  // a comma at the very end starts no further field
    }
    return true;
}

}  // namespace vessa
