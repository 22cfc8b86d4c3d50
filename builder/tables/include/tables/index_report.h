// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

// One thing wrong with a table or its index: the tag it concerns (empty for
// the index file itself, its tag directory and free list, and for the table
// file) and what, naming the node, page, record or key.
struct IndexProblem {
    std::string tag;
    std::string text;
    bool inTable = false;  // in the table file (.dbf) rather than the index
};

// What a verification found in one tag.
struct TagReport {
    std::string name;
    std::string expression;
    std::string filter;  // empty when none
    bool unique = false;
    bool descending = false;
    uint64_t keys = 0;      // entries the tag's tree holds
    uint64_t expected = 0;  // entries its records call for
    long seeks = -1;        // records found by seeking their own key; -1 when not tried
    uint64_t problems = 0;  // found in this tag, kept in the report or not
};

// What a verification of an index against its table found. Problems are kept
// in the order they were found, up to a number per tag (and for the index
// file, and for the table file); all are counted.
struct IndexReport {
    bool hasIndex = false;
    uint32_t records = 0;
    std::vector<TagReport> tags;
    std::vector<IndexProblem> problems;
    uint64_t problemCount = 0;
    uint64_t tableProblems = 0;  // of problemCount, those of the table file

    bool ok() const { return problemCount == 0; }
    // The first `count` problems on one line, "tag KEY: node 2048: ...; ...",
    // and how many more there are. Table file problems read "table: ...".
    std::string firstProblems(size_t count) const;
};

}  // namespace tables
