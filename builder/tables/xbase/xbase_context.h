// SPDX-License-Identifier: MIT
#pragma once

// What the handles of the named table operations hold, and the calls the
// adapter's files share: its errors, the run (xbase_run.cpp) and copying a
// file (xbase_file_copy.cpp). Not part of the adapter's interface.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/file_publish.h"
#include "tables/table.h"
#include "tables/xbase.h"

namespace xbase {

struct CODE4 {
    std::string lastError;
    std::vector<DATA4*> open;  // tables still open under this context
    tables::TableOptions options;
    bool inRun = false;
    // Tables a run closed: open, locked and uncommitted until the run ends.
    std::vector<std::unique_ptr<tables::Table>> kept;
    tables::Status runFailure;  // the first failure that rolled the run back
    // Tables the run made, by the path they get at its end: each lives under
    // a hidden temporary name beside it until then, unseen by anyone else.
    std::map<std::string, std::string> made;
    // Held from a made table's copy until it is in place: another run making
    // it waits, then finds it.
    std::vector<std::unique_ptr<tables::NewFileClaim>> claims;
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

// --- the run ---------------------------------------------------------------
// Where the table at `path` is now: the temporary of a table the run makes, else `path`.
std::string resolve(const CODE4* code, const std::string& path);
bool isMade(const CODE4* code, const std::string& resolvedPath);
// The options to open a resolved path with: a table the run makes is unpublished.
tables::TableOptions optionsFor(const CODE4* code, const std::string& resolvedPath);
// The table the run keeps for this path, handed out of the context; null when none.
std::unique_ptr<tables::Table> takeKept(CODE4* code, const std::string& path);
void noteRunFailure(CODE4* code, const tables::Status& status);
// Keeps a table for the run's end; one that fails then rolls the run back.
tables::Status keep(CODE4* code, std::unique_ptr<tables::Table> table);
// Commits and closes the table the run keeps for this path, if any.
tables::Status settle(CODE4* code, const std::string& path);
// A copy to a table path within a run: a table the run makes. Nothing when
// the copy is to be put in place at once instead.
std::optional<int> copyIntoRun(int in, const std::string& source, const std::string& destination,
                               CODE4* code);
// Commits the run and, with `publish`, puts the tables it made in place.
int endRun(CODE4* code, bool publish);

// --- copying a file ----------------------------------------------------------
tables::Status copyBytes(int in, const std::string& source, const tables::NewFile& out);
// The copy holds the source's bytes, no more and no fewer.
tables::Status sameBytes(int in, const std::string& source, const std::string& copyPath);

}  // namespace detail

}  // namespace xbase
