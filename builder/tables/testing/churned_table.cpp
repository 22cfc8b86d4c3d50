// SPDX-License-Identifier: MIT
#include "testing/churned_table.h"

#include <memory>

#include "tables/table.h"

namespace vessa::testing {

namespace {

// Puts a table's indexes through a long run of key changes, appends and one deletion, with the
// tags made first so that the later edits run against existing trees. The first step that fails
// ends the run and its status is returned. moved() lets a cursor move take part in that check: it
// drops the bool and keeps just success or failure.
tables::Status moved(const tables::Result<bool>& move)
{
    return move.ok() ? tables::Status::ok() : move.status();
}

}  // namespace

tables::Status churnKeyedTable(const std::string& dbfPath)
{
    auto opened = tables::Table::open(dbfPath);
    if (!opened.ok()) return opened.status();
    tables::Table& t = *opened.value();
    TABLES_RETURN_IF_ERROR(t.createIndex({{"KEY", "KEY", "", false, false},
                                          {"CZ", "COUNTRY+STR(ZONE,2)", "", false, false},
                                          {"WT", "WEIGHT", "", false, true},
                                          {"KF", "KEY", "ZONE < 50", false, false},
                                          {"KU", "KEY", "", true, false}}));
    // Key changes and appends split nodes all over the trees.
    for (uint32_t r = 1; r <= 3002; r += 3) {
        TABLES_RETURN_IF_ERROR(moved(t.go(r)));
        TABLES_RETURN_IF_ERROR(t.setText("KEY", "K" + std::to_string(r % 97)));
        // The values run from 1 to 88, on both sides of the KF filter's limit: record 49 gets 49
        // and passes, record 52 gets 52 and does not.
        TABLES_RETURN_IF_ERROR(t.setNumber("ZONE", r % 90));
        TABLES_RETURN_IF_ERROR(t.setLogical("LB", r % 2 == 0));
    }
    for (int i = 0; i < 400; ++i) {
        TABLES_RETURN_IF_ERROR(t.appendBlank());
        // 7919 and 400 share no factor, so NEW0 to NEW399 each come up once in scattered order: 0,
        // 319, 238 and so on.
        TABLES_RETURN_IF_ERROR(t.setText("KEY", "NEW" + std::to_string(i * 7919 % 400)));
        TABLES_RETURN_IF_ERROR(t.setNumber("WEIGHT", i));
        TABLES_RETURN_IF_ERROR(t.setNumber("PKG", i / 7.0));
    }
    TABLES_RETURN_IF_ERROR(t.setDeleted(true));
    TABLES_RETURN_IF_ERROR(t.commit());
    // Most keys moved to one end: leaves empty and are freed, the trees shrink.
    for (uint32_t r = 1; r <= 3300; ++r) {
        TABLES_RETURN_IF_ERROR(moved(t.go(r)));
        TABLES_RETURN_IF_ERROR(t.setText("KEY", "ZZ"));
        TABLES_RETURN_IF_ERROR(t.setNumber("ZONE", 1));
        TABLES_RETURN_IF_ERROR(t.setNumber("WEIGHT", 5));
    }
    return t.close();
}

}  // namespace vessa::testing
