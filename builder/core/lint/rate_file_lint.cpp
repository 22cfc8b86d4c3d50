// SPDX-License-Identifier: MIT
#include "lint/rate_file_lint.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "common/messages.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "layout/rate_table_layout.h"
#include "rates/rate_file_frame.h"
#include "rates/rate_file_name.h"
#include "rates/rate_row_reader.h"
#include "tables/table.h"
#include "tables/xbase.h"

namespace vessa {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the whole text is one decimal number, which the conversion reads in
// full; of anything else it reads only the number in front, or nothing.
bool isDecimalNumber(std::string_view text)
{
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// Whether rates fit a column of the table, asked of the table once for each
// new bound: a positive number that fits makes every smaller one fit, and one
// too wide every larger one.
class ColumnFit {
public:
    ColumnFit() = default;
    ColumnFit(std::string column, const tables::Table* table)
        : name(std::move(column)), present(table->findField(name) != nullptr), m_table(table)
    {
    }

    bool fits(double rate)
    {
        if (rate <= m_fitsUpTo) return true;
        if (rate >= m_tooWideFrom) return false;
        const bool fit = m_table->numberFits(name, rate);
        (fit ? m_fitsUpTo : m_tooWideFrom) = rate;
        return fit;
    }

    std::string name;
    bool present = false;

private:
    const tables::Table* m_table = nullptr;
    double m_fitsUpTo = 0;
    double m_tooWideFrom = std::numeric_limits<double>::infinity();
};

// Rates of this file that replace those an earlier file of the run wrote to
// the same record and column.
struct Collision {
    int count = 0;
    int line = 0;       // the first such line here
    int otherLine = 0;  // and the line there
    std::string key;    // the first such key
};

class FileLint {
public:
    FileLint(const std::string& path, RunLint& run)
        : m_path(path),
          m_file(static_cast<int>(run.paths.size())),
          m_run(run),
          m_keyWidth(run.table ? run.table->fieldWidth(rate_fields::kKey) : 0)
    {
        m_run.paths.push_back(path);
    }

    void lint();

private:
    void add(LintFinding::Severity severity, int line, std::string message)
    {
        m_run.findings.push_back({m_path, line, severity, std::move(message)});
    }
    void warn(int line, std::string message)
    {
        add(LintFinding::Severity::Warning, line, std::move(message));
    }
    void error(int line, std::string message)
    {
        add(LintFinding::Severity::Error, line, std::move(message));
    }

    void lintRow(RateRowReader& reader, const RateRows& rows, int index);
    void lintCell(RateRowReader& reader, int position, int line);
    // Where the cell's rate goes: records the write and what it replaces.
    void noteWrite(const std::string& key, const std::string& column, int line);
    bool tableHolds(RateRowReader& reader, int position, double rate, int line);
    void reportCollisions();

    std::string m_path;
    int m_file;
    RunLint& m_run;
    int m_keyWidth;      // 0 when there is no table or it says nothing
    ColumnFit m_column;  // the column rates were last checked against
    StringList m_rowFields;
    // Of the row being read: earlier lines whose rates it replaces, and how many.
    std::map<int, int> m_replaced;
    // Of the row being read: keys too long for the table, the first one and how many.
    std::string m_longKey;
    int m_longKeys = 0;
    std::map<std::pair<int, std::string>, Collision> m_collisions;  // by earlier file, column
    std::map<std::string, std::pair<int, int>> m_missingColumns;    // first line, rates
};

void FileLint::lint()
{
    const RateFilePath checked = checkRateFilePath(m_path);
    // What concerns a whole rate file is said at its first line, where an
    // editor opens it.
    if (checked.refusal) return error(1, *checked.refusal);
    RateFileFrame frame;
    try {
        if (const auto refusal = readRateFileFrame(m_path, checked, frame))
            return error(1, *refusal);
    } catch (const RunError& failure) {
        return error(std::max(frame.line, 1), failure.what());
    }

    const size_t first = m_run.findings.size();
    RateRowReader reader(frame.traits, frame.header);
    RateRows rows;
    rows.read(frame.lines);
    for (int index = 1; index < frame.lines.count(); ++index) lintRow(reader, rows, index);
    reportCollisions();
    // In the order of the file's lines, as an editor walks them.
    std::stable_sort(m_run.findings.begin() + std::ptrdiff_t(first), m_run.findings.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.line < b.line; });
}

// Line `index` of the rows, which is line index + 1 of the file.
void FileLint::lintRow(RateRowReader& reader, const RateRows& rows, int index)
{
    const std::string_view text = rows.line(index);
    const int line = index + 1;
    try {
        reader.read(rows, index, m_rowFields);
    } catch (const RunError& failure) {
        return error(line, failure.what());
    }
    const std::string_view weight = reader.rateText(RateRowReader::kWeightField);
    if (!isDecimalNumber(weight)) {
        warn(line, messages::weightNotANumber(weight, xbase::atoi(weight)));
    } else if (!reader.special() && xbase::atod(weight) != xbase::atoi(weight)) {
        warn(line, messages::weightNotWhole(weight, xbase::atoi(weight)));
    }
    // A comma that ends a line gives no empty last field: such a row still
    // has a field under every column of the header.
    const int fields = reader.fieldCount() + (!text.empty() && text.back() == ',' ? 1 : 0);
    const int lastField = reader.headerFieldCount() - 1;
    const int firstMissing = std::max(fields, int(RateRowReader::kFirstRateField));
    if (firstMissing <= lastField) {
        warn(line, messages::rowShorterThanHeader(reader.fieldCount(), lastField + 1,
                                                  reader.columnCode(firstMissing),
                                                  reader.columnCode(lastField)));
    }

    m_replaced.clear();
    m_longKeys = 0;
    try {
        for (int position = RateRowReader::kFirstRateField; position < reader.fieldCount();
             ++position) {
            lintCell(reader, position, line);
        }
    } catch (const RunError& failure) {
        error(line, failure.what());
    }
    for (const auto& [earlier, cells] : m_replaced) {
        warn(line, messages::weightAgain(reader.weight(), cells, reader.column(), earlier));
    }
    if (m_longKeys > 0) {
        warn(line, messages::keysLongerThanKeyField(m_longKeys, m_longKey, m_keyWidth));
    }
}

void FileLint::lintCell(RateRowReader& reader, int position, int line)
{
    const ReadRate read = reader.rate(position);
    const std::string_view text = read.text;
    const double rate = read.value;
    // Past the header a cell has no column: only a rate there is read, and fails.
    if (position >= reader.headerFieldCount() && !(rate > 0)) return;
    if (!text.empty() && !isDecimalNumber(text)) {
        warn(line, messages::cellNotANumber(position + 1, reader.columnCode(position), text,
                                            rate > 0 ? shortestNumberText(rate) : ""));
    }
    if (!(rate > 0)) return;
    reader.place(position);
    if (!tableHolds(reader, position, rate, line)) return;
    noteWrite(reader.key(), reader.column(), line);
}

bool FileLint::tableHolds(RateRowReader& reader, int position, double rate, int line)
{
    const tables::Table* table = m_run.table;
    if (table == nullptr) return true;
    if (m_keyWidth > 0 && reader.key().size() > size_t(m_keyWidth)) {
        if (m_longKeys++ == 0) m_longKey = reader.key();
        return false;
    }
    if (reader.column() != m_column.name) m_column = ColumnFit{reader.column(), table};
    if (!m_column.present) {
        auto& [first, rates] = m_missingColumns[reader.column()];
        if (rates++ == 0) first = line;
        return false;
    }
    if (!m_column.fits(rate)) {
        warn(line, messages::rateTooWide(position + 1, reader.rateText(position), reader.column()));
        return false;
    }
    return true;
}

void FileLint::noteWrite(const std::string& key, const std::string& column, int line)
{
    const std::optional<RateOrigin> before = m_run.writes.note(column, key, {m_file, line});
    if (!before) return;
    if (before->file == m_file) {
        if (before->line != line) ++m_replaced[before->line];
        return;
    }
    Collision& collision = m_collisions[{before->file, column}];
    if (collision.count++ == 0) {
        collision.line = line;
        collision.otherLine = before->line;
        collision.key = key;
    }
}

void FileLint::reportCollisions()
{
    for (const auto& [column, found] : m_missingColumns) {
        warn(found.first, messages::columnLacking(column, found.second));
    }
    for (const auto& [where, c] : m_collisions) {
        warn(c.line,
             messages::writtenBefore(where.second, c.count, c.key,
                                     fileNamePart(m_run.paths[size_t(where.first)]), c.otherLine));
    }
}

}  // namespace

void lintRateFile(const std::string& path, RunLint& run)
{
    FileLint(path, run).lint();
}

}  // namespace vessa
