// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tables/file_publish.h"
#include "tables/status.h"
#include "tables/table.h"
#include "tables/table_options.h"

namespace tables {

// A run: a batch of work on the tables of one folder that becomes durable as
// one change at its end, or not at all.
//
// Tables it found: a table handed to keep() stays open, locked and cached,
// its changes pending, until take() hands it out again for more work or the
// run ends. end() commits each such table once, through its own journal.
//
// Tables it makes: makeTable() copies a template to a hidden temporary name
// beside the table's place (".vessa.dbf.new-<pid>-<n>"), compared with its
// source, not synced, and claims the place (claimNewFile), so that another
// maker waits and then finds the table. Until the end the table lives there,
// opened as unpublished (optionsFor()): no journal, and each commit only
// writes its pages; its index gets a name derived from the temporary's.
// resolve() leads a table's path to where it is now.
//
// end(), when nothing failed: the tables it found commit, one after the
// other; then, for each table it made, its pages are written, the table file
// and the index file are synced, the table takes its name with link(2), then
// the index, and the folder is synced once. A name is never given over a
// file: a name taken meanwhile fails the run, and the names it gave are taken
// back. The claims are released last.
//
// A failure (noted by fail(), or a kept table that cannot be set aside), or
// abandon(): no table it found keeps a change since its last commit, and no
// table it made appears; their temporaries are removed. Once end() has
// committed a table it found, a later failure of the run cannot take that
// commit back: a run that must be one change works on one existing table.
//
// A crash leaves, at each point:
//   - before the end: the tables found as their last commit had them (their
//     journals roll back what was spilled), no table made under its name, and
//     temporaries that the next claim of the same place removes;
//   - between the commits of the tables found: each either as before or as
//     after, the tables made not yet named;
//   - between the table's name and its index's: a table made without its
//     index (the next run makes one), never an index without its table;
//   - after the names, before the folder's sync: both names or, after a power
//     cut, possibly neither.
// Layout and order: see docs/storage_format.md, "A table made by a run".
class Run {
public:
    // `options`: what the run's tables are opened with; its sync mode applies
    // to what the run makes, its lock wait to the claims too.
    explicit Run(TableOptions options);
    // Abandons the run unless it ended.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const TableOptions& options() const { return m_options; }
    // For tables opened from now on.
    void setOptions(const TableOptions& options) { m_options = options; }

    // --- tables kept open ---
    // Keeps a table open for the run's end, its current record stored. One
    // that cannot store it has failed: it is rolled back and the run fails.
    Status keep(std::unique_ptr<Table> table);
    // The table kept for this (resolved) path, handed out; null when none.
    std::unique_ptr<Table> take(const std::string& path);
    // The kept table for this path, else the table opened with optionsFor().
    Result<std::unique_ptr<Table>> open(const std::string& path);
    // Commits and closes the table kept for this path, if any, so that it can
    // be opened on its own; a failure fails the run.
    Status settle(const std::string& path);
    // Notes the first failure of the run: its end then keeps nothing.
    void fail(const Status& status);
    const Status& failure() const { return m_failure; }

    // --- tables made ---
    // Copies `source` to be the table at `destination` at the run's end.
    // Status::alreadyExists when a table is there or the run makes it already.
    // With an index there already, whose table went missing, the copy is put
    // in place at once instead (publishNewFile), so that the run checks that
    // index against it.
    Status makeTable(const std::string& source, const std::string& destination);
    // Where the table at `path` is now: the temporary of a table the run
    // makes, else `path`.
    std::string resolve(const std::string& path) const;
    bool isMade(const std::string& resolvedPath) const;
    // The options to open a resolved path with: a table made is unpublished.
    TableOptions optionsFor(const std::string& resolvedPath) const;
    // `text` naming the tables made (and their indexes) by the names they get.
    std::string namedAsPublished(std::string text) const;

    // Most of the run's work is done: each table it makes and keeps writes
    // ahead (Table::writeAhead()) while the rest is done, so that the end has
    // less to wait for. A failure, told by the tables' names, fails the run.
    Status writeAhead();

    // --- the end ---
    // Commits the tables found and puts the tables made in place; the first
    // failure of the run or of its end. The run is then empty.
    Status end();
    // Ends the run with nothing of it kept; the failure the run met, if any.
    Status abandon();

private:
    Status finish(bool keepChanges);
    Status commitFound(bool keepChanges);
    Status publishMade(const std::string& target, const std::string& temporary);
    Status makeTemporary(const std::string& source, const std::string& destination);

    TableOptions m_options;
    std::vector<std::unique_ptr<Table>> m_kept;
    Status m_failure;
    // Tables made, by the path they get at the end: each lives under a hidden
    // temporary name beside it until then.
    std::map<std::string, std::string> m_made;
    // Held from a made table's copy until it is in place.
    std::vector<std::unique_ptr<NewFileClaim>> m_claims;
};

}  // namespace tables
