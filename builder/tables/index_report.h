// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

// One thing wrong with an index: the tag it concerns (empty for the file
// itself and its tag directory) and what, naming the node, record or key.
struct IndexProblem {
    std::string tag;
    std::string text;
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
// in the order they were found, up to a number per tag; all are counted.
struct IndexReport {
    bool hasIndex = false;
    uint32_t records = 0;
    std::vector<TagReport> tags;
    std::vector<IndexProblem> problems;
    uint64_t problemCount = 0;

    bool ok() const { return problemCount == 0; }
    // The first `count` problems on one line, "tag KEY: node 2048: ...; ...",
    // and how many more there are.
    std::string firstProblems(size_t count) const;
};

}  // namespace tables
