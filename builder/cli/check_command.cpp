// SPDX-License-Identifier: MIT
#include "check_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "command.h"
#include "exit_codes.h"
#include "missing_path.h"
#include "open_options.h"
#include "table_path.h"
#include "tables/index_verifier.h"

namespace vessa::cli {

namespace {

// Runs the verifier over a table and its index and turns the resulting report into text and an
// exit code. The command object receives the table path from the parsed command line and hands it
// to runCheck, which resolves it, verifies, and prints table problems first, then index problems
// tied to no tag, then each tag's problems followed by its summary line. The printing helpers only
// read the report; the last line and the exit code both follow report.ok().
constexpr size_t kProblemsShownPerTag = 20;

// The kept problems of one tag (empty: of the file), then a line when more were found.
void printProblems(const tables::IndexReport& report, const std::string& tag, uint64_t found,
                   std::ostream& out)
{
    const std::string prefix = tag.empty() ? std::string("index: ") : "tag " + tag + ": ";
    uint64_t shown = 0;
    for (const tables::IndexProblem& problem : report.problems) {
        // Table problems are left to printTableProblems; without the inTable test, one with an
        // empty tag would be printed again under "index: ".
        if (problem.inTable || problem.tag != tag) continue;
        out << prefix << problem.text << '\n';
        ++shown;
    }
    // The report may keep fewer problems than it counted: with found = 25 and 20 kept, 20 lines
    // are printed and then this one.
    if (found > shown) out << prefix << "further problems not shown\n";
}

void printTableProblems(const tables::IndexReport& report, std::ostream& out)
{
    uint64_t shown = 0;
    for (const tables::IndexProblem& problem : report.problems) {
        if (!problem.inTable) continue;
        out << "table: " << problem.text << '\n';
        ++shown;
    }
    if (report.tableProblems > shown) out << "table: further problems not shown\n";
}

void printTag(const tables::TagReport& tag, std::ostream& out)
{
    out << "tag " << tag.name << ": key=\"" << tag.expression << "\"";
    if (!tag.filter.empty()) out << " for=\"" << tag.filter << "\"";
    // The verdict rests on the tag's problem count alone; keys and expected are printed for the
    // reader and not compared here.
    out << (tag.unique ? " unique" : "") << (tag.descending ? " descending" : "")
        << " keys=" << tag.keys << " expected=" << tag.expected << " seeks=" << tag.seeks << ' '
        << (tag.problems == 0 ? "ok" : "FAILED") << '\n';
}

}  // namespace

int runCheck(const std::string& tablePath, std::ostream& out, std::ostream& err)
{
    const std::string path = tablePathFor(tablePath);
    if (saidMissing("vessa check", path, err)) return kExitUsage;
    tables::VerifyOptions options;
    options.seekEveryKey = true;
    options.problemsKeptPerTag = kProblemsShownPerTag;
    options.checkTableFile = true;
    options.checkIndexFlag = true;
    const auto verified = tables::verifyTableIndex(path, options, readerOptions(err));
    if (!verified.ok()) {
        err << "vessa check: " << verified.status().message() << '\n';
        return kExitRunFailed;
    }
    // A reference into verified, which must therefore stay alive until the last line is printed.
    const tables::IndexReport& report = verified.value();
    if (!report.hasIndex) out << "note: " << path << " has no index\n";

    uint64_t tagProblems = 0;
    for (const tables::TagReport& tag : report.tags) tagProblems += tag.problems;
    printTableProblems(report, out);
    // What belongs to neither a tag nor the table is left for the index file: 30 problems in all,
    // 12 in tags and 5 in the table, leave 13.
    printProblems(report, "", report.problemCount - tagProblems - report.tableProblems, out);
    for (const tables::TagReport& tag : report.tags) {
        printProblems(report, tag.name, tag.problems, out);
        printTag(tag, out);
    }

    if (report.ok()) {
        out << "check: OK tags=" << report.tags.size() << " records=" << report.records << '\n';
        return kExitOk;
    }
    out << "check: FAILED (" << report.problemCount << " problems)\n";
    return kExitRejected;
}

namespace {

class CheckCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        CLI::App* command =
            app.add_subcommand("check", "Verify every tag of a table's index against its records");
        // CLI11 keeps a reference to m_table and fills it during parsing, so this object must
        // outlive the parse, and run must come after it.
        command->add_option("TABLE", m_table, "The table (.dbf); its .cdx lies beside it")
            ->required();
        return command;
    }
    int run(const CommandStreams& streams) override
    {
        return runCheck(m_table, streams.out, streams.err);
    }

private:
    std::string m_table;
};

}  // namespace

std::unique_ptr<Command> makeCheckCommand()
{
    return std::make_unique<CheckCommand>();
}

}  // namespace vessa::cli
