// SPDX-License-Identifier: MIT
#pragma once

namespace tables {

// A day as a table's header stores it.
struct TableDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const TableDate&) const = default;
};

}  // namespace tables
