// SPDX-License-Identifier: MIT
#include "profile_name.h"

#include <algorithm>

namespace profiles {

namespace {

// Derives a profile's file name from its record and keeps the names of one ProfileNamer distinct.
// nameFor() passes the first character field through safeFileName(), falls back to the record
// number when nothing is left, and checks the lower-cased result against m_taken, so that ACME and
// acme cannot meet in one file where case is ignored.
bool isKept(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string safeFileName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        const char kept = isKept(static_cast<unsigned char>(c)) ? c : '_';
        if (kept == '_' && !name.empty() && name.back() == '_') continue;
        name.push_back(kept);
    }
    const size_t first = name.find_first_not_of('_');
    if (first == std::string::npos) return {};
    name = name.substr(first, name.find_last_not_of('_') - first + 1);
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    return name;
}

std::string ProfileNamer::nameFor(const ContractRecord& record)
{
    std::string base;
    for (size_t i = 0; i < record.fields.size() && i < record.types.size(); ++i) {
        if (record.types[i] == 'C') {
            base = safeFileName(record.fields[i].value);
            break;
        }
    }
    // The suffix comes after the length limit, so a full name can exceed 64 characters. It is
    // appended again for as long as the result is still taken.
    const std::string suffix = "_" + std::to_string(record.recno);
    if (base.empty()) base = "record" + suffix;
    std::string name = base;
    while (m_taken.count(lowerAscii(name)) != 0) name += suffix;
    m_taken.insert(lowerAscii(name));
    return name + std::string(kProfileExtension);
}

}  // namespace profiles
