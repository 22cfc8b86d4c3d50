// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "tables/index_report.h"

namespace tables::verify {

// Adds problems to a report: every one is counted, the first ones of each
// tag (and of the index file, tag "", and of the table file) are kept.
class ProblemLog {
public:
    ProblemLog(IndexReport& report, size_t keptPerTag) : m_report(report), m_kept(keptPerTag) {}

    void add(const std::string& tag, std::string text)
    {
        ++m_report.problemCount;
        if (++m_counts[tag] <= m_kept) m_report.problems.push_back({tag, std::move(text)});
    }
    // A problem of the table file; kept like those of a tag.
    void addTable(std::string text)
    {
        ++m_report.problemCount;
        if (++m_report.tableProblems <= m_kept)
            m_report.problems.push_back({"", std::move(text), true});
    }
    uint64_t countFor(const std::string& tag) const
    {
        const auto found = m_counts.find(tag);
        return found == m_counts.end() ? 0 : found->second;
    }

private:
    IndexReport& m_report;
    size_t m_kept;
    std::map<std::string, uint64_t> m_counts;
};

// The problems of one tag, for the checks that know only their tag.
class TagProblems {
public:
    TagProblems(ProblemLog& log, std::string tag) : m_log(log), m_tag(std::move(tag)) {}
    void add(std::string text) { m_log.add(m_tag, std::move(text)); }

private:
    ProblemLog& m_log;
    std::string m_tag;
};

}  // namespace tables::verify
