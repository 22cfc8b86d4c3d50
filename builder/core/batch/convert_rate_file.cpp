// SPDX-License-Identifier: MIT
// RateBuilder::ConvertRateFile: one rate file into the rate table beside it.
#include <vector>

#include "batch/rate_builder.h"
#include "batch/rate_row_writer.h"
#include "batch/table_handle.h"
#include "common/messages.h"
#include "layout/rate_table_layout.h"
#include "rates/rate_file_frame.h"
#include "rates/rate_file_name.h"
#include "rates/rate_file_read_ahead.h"

namespace vessa {

namespace {

constexpr const char* kKeyTag = "key";

// "TOVI_PKG (12), PKG (3)": columns and how many writes each lost.
std::string describeColumns(const std::map<std::string, long>& missing)
{
    std::string text;
    for (const auto& [column, writes] : missing) {
        if (!text.empty()) text += ", ";
        text += column + " (" + std::to_string(writes) + ")";
    }
    return text;
}

constexpr size_t kValuesListed = 10;

// "line 3 LUN_SGL 1e10, line 7 WEIGHT -100000, and 4 more"; keys quoted.
std::string describeValues(const std::vector<UnstoredValue>& values, bool keys)
{
    std::string text;
    for (size_t i = 0; i < values.size() && i < kValuesListed; ++i) {
        const UnstoredValue& v = values[i];
        if (!text.empty()) text += ", ";
        text += "line " + std::to_string(v.line) + " ";
        text += keys ? "\"" + v.value + "\"" : v.field + " " + v.value;
    }
    if (values.size() > kValuesListed) {
        text += ", and " + std::to_string(values.size() - kValuesListed) + " more";
    }
    return text;
}

// Writes the rows after the header. A row that ends the run leaves the rows
// before it written; a failed table leaves nothing to finish.
void writeRows(RateRowWriter& writer, const ReadRateFile& file)
{
    StringList quotedRow;  // the fields of a row with quotes
    try {
        for (int line = 1; line < file.frame.lines.count(); ++line) {
            writer.writeRow(file.rows, line, quotedRow);
        }
    } catch (const TableFailure&) {
        throw;
    } catch (const RunError&) {
        writer.finish();
        throw;
    }
    writer.finish();
}

}  // namespace

void RateBuilder::ConvertRateFile()
{
    // The input box is read anew at every step that needs the path: a front end
    // may change it while the status update lets it handle its events.
    auto reject = [this](const std::string& message) {
        m_frontEnd.showMessage(message);
        ++m_summary.filesRejected;
    };

    const RateFilePath checked = checkRateFilePath(m_frontEnd.inputPath());
    if (checked.refusal) return reject(*checked.refusal);

    m_frontEnd.ShowStatus(messages::processing(m_frontEnd.inputPath()));

    // The rate table used is always the one beside the rate file. It is opened
    // before the file is read and closed on every way out, errors included.
    const std::string basePath = rateTableBase(folderPart(m_frontEnd.inputPath()));
    TableHandle table(xbase::mOpen(m_code, basePath, kKeyTag));
    if (!table) {
        return reject(messages::cannotOpenRateTable(
            rateTablePath(folderPart(m_frontEnd.inputPath())), xbase::lastError(m_code)));
    }

    const ReadRateFile* file = nullptr;
    if (const auto refusal = m_readAhead->read(m_frontEnd.inputPath(), checked, file))
        return reject(*refusal);
    const RateFileFrame& frame = file->frame;

    m_records.startFile(xbase::code4runNumber(m_code), table.get());
    RateRowWriter writer(table.get(), frame.traits, frame.header, m_records, *m_writerRoom);
    writer.expectRows(frame.lines.count() - 1);
    // Closing stores the file's records (within a run, for the run's commit);
    // a table that fails rolls them back, and the run must not go on as if
    // they were there.
    auto commit = [&] {
        if (table.close() != xbase::r4success) {
            throw RunError(
                messages::cannotStoreRates(m_frontEnd.inputPath(), xbase::lastError(m_code)));
        }
        m_summary.recordsAdded += writer.recordsAdded();
        m_summary.recordsUpdated += writer.recordsUpdated();
        m_summary.ratesNotStored += writer.ratesNotStored();
    };
    try {
        writeRows(writer, *file);
    } catch (const TableFailure& failure) {
        table.close();  // the failed table rolls the changes back
        throw RunError(messages::cannotStoreRates(m_frontEnd.inputPath(), failure.what()));
    } catch (const RunError&) {
        commit();  // the records written before the error stay
        throw;
    }

    reportLostValues(xbase::missingFieldWrites(table.get()), writer);
    commit();
    ++m_summary.filesConverted;
}

// Values the table could not hold were lost; says so once per file.
void RateBuilder::reportLostValues(const std::map<std::string, long>& missing,
                                   const RateRowWriter& writer)
{
    if (!missing.empty()) {
        m_frontEnd.showMessage(
            messages::ratesNotStored(m_frontEnd.inputPath(), describeColumns(missing)));
    }
    if (!writer.valuesTooWide().empty()) {
        m_frontEnd.showMessage(messages::valuesTooWide(
            m_frontEnd.inputPath(), describeValues(writer.valuesTooWide(), false)));
    }
    if (!writer.keysTooLong().empty()) {
        m_frontEnd.showMessage(messages::keysTooLong(m_frontEnd.inputPath(), writer.keyWidth(),
                                                     describeValues(writer.keysTooLong(), true)));
    }
}

}  // namespace vessa
