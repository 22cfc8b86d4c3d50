// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vessa::testing {

// One record of a table as trimmed texts by field name, plus its deletion flag.
struct DumpedRecord {
    bool deleted = false;
    std::map<std::string, std::string> fields;
    const std::string& operator[](const std::string& name) const { return fields.at(name); }
};

// Reads a dBASE table file directly, independent of the table layer, so tests
// can check what was stored. Empty when the file cannot be read.
std::vector<DumpedRecord> dumpTable(const std::string& dbfPath);

// The records by their trimmed KEY field; a key met twice is kept once, and
// `duplicates` (when given) counts the repeats.
std::map<std::string, DumpedRecord> recordsByKey(const std::string& dbfPath,
                                                 int* duplicates = nullptr);

}  // namespace vessa::testing
