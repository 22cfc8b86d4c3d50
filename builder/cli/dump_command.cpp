// SPDX-License-Identifier: MIT
#include "dump_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "command.h"
#include "exit_codes.h"
#include "missing_path.h"
#include "open_options.h"
#include "table_path.h"
#include "table_values.h"
#include "tables/table.h"

namespace vessa::cli {

namespace {

// Lists a table's records in physical order, as CSV or as readable blocks. The command object
// declares its options to CLI11, which fills m_options while parsing; run then hands them to
// runDump, which opens the table, walks the record numbers from 1 and gives each record's bytes to
// one of the two record writers. The CSV header and rows both take their fields from the same
// layout, in the same order, so the columns line up.
void writeCsvHeader(const tables::RecordLayout& layout, std::ostream& out)
{
    out << "DELETED";
    for (const tables::FieldInfo& field : layout.fields()) out << ',' << csvField(field.name);
    out << '\n';
}

void writeCsvRecord(std::string_view record, const tables::RecordLayout& layout, std::ostream& out)
{
    // The first byte of a record is its deletion flag: '*' gives T, anything else F. Deleted
    // records are therefore listed and marked, not skipped.
    out << (record.empty() || record[0] != '*' ? 'F' : 'T');
    for (const tables::FieldInfo& field : layout.fields())
        out << ',' << csvField(fieldValue(record, field));
    out << '\n';
}

// One block a record: its number, then each field that holds something.
void writeReadableRecord(uint32_t recno, std::string_view record,
                         const tables::RecordLayout& layout, std::ostream& out)
{
    out << "Record " << recno << (!record.empty() && record[0] == '*' ? " (deleted)" : "") << '\n';
    for (const tables::FieldInfo& field : layout.fields()) {
        const std::string value = fieldValue(record, field);
        if (value.empty()) continue;
        // Pads names so that values start in one column: KEY has 3 letters and gets 11 - 3 = 8
        // spaces, a 10-letter name gets 1.
        out << "  " << field.name << std::string(std::max<size_t>(1, 11 - field.name.size()), ' ')
            << value << '\n';
    }
}

}  // namespace

int runDump(const DumpOptions& options, std::ostream& out, std::ostream& err)
{
    const std::string path = tablePathFor(options.table);
    // Checked before opening, so that a missing table ends with the usage code and not with
    // kExitRunFailed.
    if (saidMissing("vessa dump", path, err)) return kExitUsage;
    auto opened = tables::Table::open(path, readerOptions(err));
    if (!opened.ok()) {
        err << "vessa dump: " << opened.status().message() << '\n';
        return kExitRunFailed;
    }
    tables::Table& table = *opened.value();
    const tables::RecordLayout& layout = table.layout();
    uint32_t count = table.recordCount();
    // A limit above the record count changes nothing; 0 lists no record, yet the CSV header or the
    // closing total is still written.
    if (options.limit) count = static_cast<uint32_t>(std::min<long>(count, *options.limit));

    if (options.csv) writeCsvHeader(layout, out);
    for (uint32_t recno = 1; recno <= count; ++recno) {
        const auto moved = table.go(recno);
        // Two outcomes stop the listing: a failed status, which brings its own message, and a good
        // status holding false, which needs the fixed text. Records written before that stay on
        // `out`.
        if (!moved.ok() || !moved.value()) {
            err << "vessa dump: record " << recno << ": "
                << (moved.ok() ? "cannot be read" : moved.status().message()) << '\n';
            return kExitRunFailed;
        }
        if (options.csv) {
            writeCsvRecord(table.record(), layout, out);
        } else {
            if (recno > 1) out << '\n';
            writeReadableRecord(recno, table.record(), layout, out);
        }
    }
    if (!options.csv) out << count << " of " << table.recordCount() << " records listed\n";
    return kExitOk;
}

namespace {

// A whole number of records, said plainly when it is not one.
const CLI::Validator kRecordCount(
    [](std::string& text) -> std::string {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return "expects a whole number of records (0 or more), not '" + text + "'";
        // Nine digits fit even a 32-bit long, so converting the text to m_options.limit cannot
        // overflow.
        if (text.size() > 9) return "expects at most 999999999 records, not " + text;
        return {};
    },
    "COUNT");

class DumpCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        CLI::App* command = app.add_subcommand("dump", "List the records of a table");
        command->add_option("TABLE", m_options.table, "The table (.dbf)")->required();
        command->add_flag("--csv", m_options.csv, "Comma-separated values with a header line");
        command->add_option("--limit", m_options.limit, "List at most this many records")
            ->check(kRecordCount);
        return command;
    }
    bool writesData() const override { return m_options.csv; }
    int run(const CommandStreams& streams) override
    {
        return runDump(m_options, streams.out, streams.err);
    }

private:
    DumpOptions m_options;
};

}  // namespace

std::unique_ptr<Command> makeDumpCommand()
{
    return std::make_unique<DumpCommand>();
}

}  // namespace vessa::cli
