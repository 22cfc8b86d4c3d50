// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "common/messages.h"

namespace vessa {

// One thing found in a folder of rate files before a build. An error is what
// would make the build refuse a file or end its run; a warning, what the
// build would take without a word and store otherwise than the file says.
struct LintFinding {
    enum class Severity { Warning, Error };
    std::string file;  // the rate file, or the folder, its table or the template
    int line = 0;      // counted from 1 in a rate file; 0 for what has no lines
    Severity severity = Severity::Warning;
    std::string message;
};

inline const char* severityName(LintFinding::Severity severity)
{
    return severity == LintFinding::Severity::Error ? "error" : "warning";
}

// "FILE:LINE: severity: message", the line editors and CI jump to; "FILE:
// severity: message" for what has no lines.
inline std::string findingLine(const LintFinding& finding)
{
    std::string where = finding.file;
    if (finding.line > 0) where += ":" + std::to_string(finding.line);
    return where + ": " + severityName(finding.severity) + ": " + finding.message;
}

// What a lint of a whole folder found, in the order of its files and lines.
struct LintReport {
    int filesRead = 0;
    std::vector<LintFinding> findings;

    int count(LintFinding::Severity severity) const
    {
        int n = 0;
        for (const LintFinding& finding : findings) n += finding.severity == severity ? 1 : 0;
        return n;
    }
};

inline std::string summaryLine(const LintReport& report)
{
    return messages::lintSummary(report.filesRead, report.count(LintFinding::Severity::Error),
                                 report.count(LintFinding::Severity::Warning));
}

}  // namespace vessa
