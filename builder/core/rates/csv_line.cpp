// SPDX-License-Identifier: MIT
#include "rates/csv_line.h"

#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

#if defined(__SSE2__)
// Bit i set where byte i of the sixteen at p is c.
unsigned bytesEqual16(const char* p, char c)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
#endif

}  // namespace

bool SplitPlainCsvLine(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    const char* const begin = line.data();
    const size_t size = line.size();
    size_t start = 0;  // of the field being read
    const auto endField = [&](size_t comma) {
        fields.emplace_back(begin + start, comma - start);
        start = comma + 1;
    };
    size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, their commas the bits of a mask: fields are
    // short, and a test per byte would guess wrong at the end of every one.
    for (; at + 16 <= size; at += 16) {
        if (bytesEqual16(begin + at, '"') != 0) {
            fields.clear();
            return false;
        }
        for (unsigned commas = bytesEqual16(begin + at, ','); commas != 0; commas &= commas - 1)
            endField(at + size_t(std::countr_zero(commas)));
    }
#endif
    for (; at < size; ++at) {
        if (begin[at] == '"') {
            fields.clear();
            return false;
        }
        if (begin[at] == ',') endField(at);
    }
    // The last field, unless a comma ended the line: that starts no further field.
    if (start < size) endField(size);
    return true;
}

}  // namespace vessa
