// SPDX-License-Identifier: MIT
#pragma once

// What the handles of the named table operations hold, and the calls the
// adapter's files share. Not part of the adapter's interface.

#include <memory>
#include <string>
#include <vector>

#include "tables/run.h"
#include "tables/table.h"
#include "tables/xbase.h"

namespace xbase {

struct CODE4 {
    std::string lastError;
    std::vector<DATA4*> open;  // tables still open under this context
    tables::TableOptions options;
    std::unique_ptr<tables::Run> run;  // from code4beginRun to its end
    uint64_t runs = 0;                 // runs begun under this context
};

struct DATA4 {
    CODE4* code = nullptr;
    std::unique_ptr<tables::Table> table;
};

namespace detail {

// The context's error text; a table the run makes is named by the name it will have.
void setError(CODE4* code, std::string text);
// r4success, or r4error with the status's message as the context's error.
int report(CODE4* code, const tables::Status& status);

}  // namespace detail

}  // namespace xbase
