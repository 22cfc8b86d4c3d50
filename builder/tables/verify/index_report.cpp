// SPDX-License-Identifier: MIT
#include "tables/index_report.h"

namespace tables {

// Joins up to `count` of the kept problems into one line. The remainder is taken from
// problemCount, which also counts problems that were not kept: with 12 counted, 5 kept and a count
// of 3, the text ends in "(and 9 more problems)".
std::string IndexReport::firstProblems(size_t count) const
{
    std::string text;
    size_t shown = 0;
    for (const IndexProblem& problem : problems) {
        if (shown == count) break;
        if (shown++ > 0) text += "; ";
        text += (problem.inTable       ? std::string("table")
                 : problem.tag.empty() ? std::string("index")
                                       : "tag " + problem.tag) +
                ": " + problem.text;
    }
    if (problemCount > shown)
        text += " (and " + std::to_string(problemCount - shown) + " more problem" +
                (problemCount - shown == 1 ? ")" : "s)");
    return text;
}

}  // namespace tables
