// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/descriptive_fields.h"
#include "batch/run_records.h"
#include "rates/rate_row_reader.h"
#include "rates/string_list.h"
#include "tables/xbase.h"

namespace vessa {

// A value the rate table could not take, and where it came from.
struct UnstoredValue {
    int line = 0;       // of the rate file, counted from 1
    std::string field;  // the column written, or KEY for a key too long
    std::string value;  // the cell's text, or the key
    long cell = 0;      // the cell's place in the file, counted from 1
};

// Writes the rate rows of one rate file into the open rate table: for every
// positive rate the record of its key is found or appended, then the rate,
// its PAK copy and the descriptive fields are written. `header` holds the
// header fields and must outlive the writer. A field a row lacks raises
// RunError "List index out of bounds (N)"; what was written before stays.
// A failure of the table raises TableFailure with the table's reason.
// Values that do not fit are never stored, and never cut: a number too wide
// for its field leaves the field as it was, and a cell whose key is longer
// than the KEY field writes nothing; both are listed for the file's message.
//
// A key is sought in the table once per run: the run's records remember
// what was found or appended for it. A cell of a record that does not exist
// yet appends it at once, in the file's order; a cell of a record that
// exists is held and written later, in record order, the cells of one
// record in the file's order: the table is then walked page after page,
// whichever order the rows give. They are written a batch at a time, and the
// last batch at finish(). The table ends the same either way, and the lists
// of values not stored keep the file's order.
struct RowWriterRoom;

class RateRowWriter {
public:
    // `records` lasts as long as the table stays locked by the writer's run,
    // and was started for this file (RunRecords::startFile).
    // `room` holds the file's updates, kept by the caller from one file to
    // the next so that a run asks the system for their memory once.
    RateRowWriter(xbase::DATA4* table, RateFileTraits traits, const StringList& header,
                  RunRecords& records, RowWriterRoom& room);

    // Writes the cells of line `line` of `rows` (counted from 0: the file's
    // line line + 1); `rowFields` is the caller's reusable list, for rows
    // with quotes. The rows and their lines must last until finish().
    void writeRow(const RateRows& rows, int line, StringList& rowFields);
    // Writes the cells of records that existed; once, after the last row
    // written (after a row that raised too).
    void finish();
    // Makes room for the cells of `rows` rows at once.
    void expectRows(int rows);

    long recordsAdded() const { return m_added; }
    long recordsUpdated() const { return m_updated; }
    // Rates not stored: too wide, key too long, or a column the table lacks.
    long ratesNotStored() const { return m_ratesNotStored; }
    const std::vector<UnstoredValue>& valuesTooWide() const { return m_tooWide; }
    const std::vector<UnstoredValue>& keysTooLong() const { return m_keysTooLong; }
    // The width of the table's KEY field, which keys must fit.
    int keyWidth() const { return m_keyWidth; }

    static constexpr int kNoColumn = -1;
    // One cell of a record that existed, held until finish(). Plain bytes,
    // so that putting a file's updates in record order moves no strings.
    struct Cell {
        uint32_t recno = 0;
        int line = 0;
        long order = 0;
        double rate = 0;
        std::string_view rateText;
        int plainDecimals = tables::kNotPlainText;  // of rateText, as xbase::atod() found it
        int column = kNoColumn;                     // in m_columns
        int pakColumn = kNoColumn;                  // kNoColumn when the rate is not copied
        DescribedRecords::Description description;
    };

private:
    // A rate column the file writes, by name and as found in the table.
    struct Column {
        std::string name;
        const xbase::FIELD4* field = nullptr;  // null when the table lacks it
    };
    int columnNamed(const std::string& name);
    // The cell being written, with its rate as read: its value, its text and
    // the text's form, each in its own argument so that they travel in
    // registers; filled where it is kept, not copied there.
    void fillCell(Cell& cell, double rate, std::string_view rateText, int plainDecimals) const;
    // A cell's text from the line lasts until finish(); one from the split of
    // a quoted row is overwritten by the next such row, and is kept in a copy.
    std::string_view lasting(std::string_view text)
    {
        return m_reader.fieldsInLine() ? text : std::string_view(m_keptTexts.emplace_back(text));
    }
    void writeValues(const Cell& cell);
    void orderByRecord();
    // The cells of records that existed in record order, each with its index
    // (cells in order first, then those taken out); the cell at an index.
    template <typename Visit>
    void forEachUpdate(Visit visit) const
    {
        for (size_t i = 0; i < m_updates.size(); ++i) {
            if (m_updates[i].recno != 0) visit(m_updates[i], i);
        }
        for (size_t i = 0; i < m_later.size(); ++i) visit(m_later[i], m_updates.size() + i);
    }
    const Cell& update(size_t i) const
    {
        return i < m_updates.size() ? m_updates[i] : m_later[i - m_updates.size()];
    }
    // Cells of records that existed held at most: their list, and the records
    // they write, stay within the processor's caches while they are written.
    static constexpr size_t kUpdatesAtOnce = 4096;
    void writeUpdates();
    void writeUpdatedRates();
    void describeUpdated();
    void describeUpdated(const Cell& cell);
    void writeCell(int position, double rate, std::string_view rateText, int plainDecimals);
    std::optional<uint32_t> keyNumber(int position) const;
    uint32_t recordOfKey(std::optional<uint32_t> number);
    void noteKey(std::optional<uint32_t> number, uint32_t recno);
    bool newRecordFits(double rate, std::string_view rateText, int plainDecimals);
    bool appendWhole(const Cell& cell);
    // Checks a field write's status: a failed table raises, a value too wide
    // is listed; answers whether the value was stored.
    bool stored(int status, const std::string& field, std::string_view value);
    bool stored(int status, const std::string& field, int value);
    void check(int status);

    bool describe(const DescribedRecords::Description& description);

    xbase::DATA4* m_table;
    RunRecords& m_records;
    DescribedRecords& m_described;
    RateRowReader m_reader;
    int m_keyWidth = 0;  // 0: the table does not say, keys are not checked
    // Fields written for every cell, found once; null when the table lacks one.
    const xbase::FIELD4* m_keyField;
    DescriptiveFields m_fields;
    std::string m_blankRecord;  // the table's record, all blank
    std::string m_newRecord;    // a new record's bytes, made whole
    // The rate columns of the file, each found once; the row's rate column
    // and PAK column among them.
    std::vector<Column> m_columns;
    int m_column = kNoColumn;
    int m_pakColumn = kNoColumn;
    // By position: the number of the column's key of weight 0, kNoNumber
    // when its keys have none.
    static constexpr int64_t kNoNumber = -1;
    std::vector<int64_t> m_keysOfWeightZero;
    int m_line = 0;                       // the line being written
    long m_order = 0;                     // the cell being written, counted in the file's order
    std::vector<Cell>& m_updates;         // cells of records that existed, for finish()
    std::deque<std::string> m_keptTexts;  // their texts that the line does not hold
    std::vector<Cell>& m_later;           // of those, the ones out of record order
    // By column: its writes of those cells, and whose they are (in m_updates).
    std::vector<std::vector<tables::NumberWrite>>& m_columnWrites;
    std::vector<std::vector<size_t>>& m_columnCells;
    std::vector<size_t>& m_refused;      // of a column's writes, those too wide
    std::vector<size_t> m_columnCounts;  // of those cells' writes, by column
    long m_added = 0;
    long m_updated = 0;
    long m_ratesNotStored = 0;
    std::vector<UnstoredValue> m_tooWide;
    std::vector<UnstoredValue> m_keysTooLong;
};

// The room a rate file's updates take in a RateRowWriter.
struct RowWriterRoom {
    std::vector<RateRowWriter::Cell> updates, later;
    std::vector<std::vector<tables::NumberWrite>> columnWrites;
    std::vector<std::vector<size_t>> columnCells;
    std::vector<size_t> refused;
};

}  // namespace vessa
