// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "tables/index_report.h"
#include "tables/status.h"
#include "tables/table.h"
#include "tables/table_options.h"

namespace tables {

class Table;

struct VerifyOptions {
    // Also seek every record's key and look for the record among the entries
    // found: the tag as a reader uses it. Costs a descent per record; the
    // other checks already imply it (see verifyIndex).
    bool seekEveryKey = false;
    // Problems kept in the report per tag (and for the index file, and for
    // the table file); all are counted.
    size_t problemsKeptPerTag = 20;
    // Also check the table file itself, header to end marker and every
    // field of every record (table_file_verifier.h).
    bool checkTableFile = false;
    // With it, also require the table's structural-index flag to say whether
    // the index is there. A build mends the flag, and makes a missing index.
    bool checkIndexFlag = false;
    // False: the index is left unread (with checkTableFile, the table file
    // alone), for a caller that is about to write the index anew.
    bool checkIndex = true;
};

// Verifies an open table's own index against its records (the current record
// moves), and its table file when the options say; a table without an index
// gives a report with hasIndex false. What is verified:
// - the file: its size in whole pages, the file header, the tag directory as
//   a tree of valid and distinct tag names, every tag header where the
//   directory says, the free list (pages in the file, none in use, no loop),
//   and no page that belongs to nothing;
// - every node of every tree (the directory's and each tag's), each reached
//   once from its root: node kinds and the root mark, key counts within what
//   a node holds and a leaf's free space as its entries leave it, keys in
//   order within and across nodes, sibling links that agree with the order
//   the parents give (left and right, none to itself, none past the ends of
//   a level), every interior entry equal to its child's last entry, all
//   leaves at one depth and the depth bounded;
// - every tag against the records, read once for all tags: each record the
//   tag takes (FOR) under the key its fields give, once (a unique tag: each
//   key once, for the lowest record with it), no other entry, and the key
//   count the records call for.
// The index must have nothing unflushed (open the table read-only, or verify
// after a commit). Fails only when the files cannot be read; what is wrong in
// them is in the report.
Result<IndexReport> verifyIndex(Table& table, const VerifyOptions& options = {});
// Opens the table at `dbfPath` as `opening` says and verifies its index; a
// writer that is about to change the table opens it writable, which puts back
// an interrupted change first. Opening writes nothing else. An index that
// cannot be decoded is one problem of the report, and so is, when the table
// file is checked, a table whose header cannot be decoded (its file's
// problems follow); the error is for a table that cannot be opened or read
// (failedOnContents false), and comes after one wait for its lock at most.
Result<IndexReport> verifyTableIndex(const std::string& dbfPath, const VerifyOptions& options,
                                     const TableOptions& opening);
// The same, read-only.
Result<IndexReport> verifyTableIndex(const std::string& dbfPath, const VerifyOptions& options = {});

// Whether a table's open failed on what its files hold (a header or an index
// that does not decode), which verifyTableIndex diagnoses as damage; any other
// failure (a table in use, missing, not a file, unreadable) is the answer as
// it stands, and says nothing of the files' bytes.
bool failedOnContents(const Status& openFailure);

}  // namespace tables
