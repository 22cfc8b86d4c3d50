// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vessa::testing {

// A small table of the rate table's shape, as the readers' tests write it
// through the engine: KEY (C 11), then number columns with 2 decimals.
struct KeyedRow {
    std::string key;                           // written as it is, NULs and all
    std::vector<std::optional<double>> rates;  // none: the field stays blank
    bool deleted = false;
};
struct KeyedTable {
    std::vector<std::string> columns;  // the number columns after KEY
    std::vector<KeyedRow> rows;
    int rateWidth = 8;  // of each number column
};
constexpr std::nullopt_t kBlank = std::nullopt;

// Writes it at `path`; `indexed`: with the index and its KEY tag, as the
// builder leaves a table. A failure fails the test that calls it.
void writeKeyedTable(const std::string& path, const KeyedTable& contents, bool indexed);

}  // namespace vessa::testing
