// SPDX-License-Identifier: MIT
#include "batch/rate_row_writer.h"

#include <algorithm>
#include <cstring>

#include "common/run_error.h"
#include "layout/rate_columns.h"
#include "layout/rate_table_layout.h"

namespace vessa {

namespace {

const std::string& kKeyField = rate_fields::kKey;
const std::string& kCountryField = rate_fields::kCountry;
const std::string& kYearField = rate_fields::kYear;
const std::string& kPoundsField = rate_fields::kPounds;
const std::string& kZoneField = rate_fields::kZone;
const std::string& kWeightFieldName = rate_fields::kWeight;

// Writes through the field found once; by name when the table lacks it, so
// that the table counts the missing field as for any write by name. A rate
// goes with the text it was read from, which the field takes as it is when
// it needs no formatting.
int putRate(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name, double value,
            std::string_view text, int plainDecimals)
{
    return field ? xbase::dreplace(table, *field, value, text, plainDecimals)
                 : xbase::dreplace(table, name, value);
}
bool rateFits(const xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name,
              double value, std::string_view text, int plainDecimals)
{
    return field ? xbase::numberFits(table, *field, value, text, plainDecimals)
                 : xbase::numberFits(table, name, value);
}
int putInteger(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name, int value)
{
    return field ? xbase::ireplace(table, *field, value) : xbase::ireplace(table, name, value);
}
int putLogical(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name, bool value)
{
    return field ? xbase::treplace(table, *field, value) : xbase::treplace(table, name, value);
}
int putText(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name,
            const std::string& value)
{
    return field ? xbase::replace(table, *field, value) : xbase::replace(table, name, value);
}

}  // namespace

RateRowWriter::RateRowWriter(xbase::DATA4* table, RateFileTraits traits, const StringList& header,
                             RunRecords& records, RowWriterRoom& room)
    : m_table(table),
      m_records(records),
      m_described(records.described()),
      m_reader(std::move(traits), header),
      m_keyWidth(xbase::fieldWidth(table, kKeyField)),
      m_keyField(xbase::d4field(table, kKeyField)),
      m_fields(table),
      m_updates(room.updates),
      m_later(room.later),
      m_columnWrites(room.columnWrites),
      m_columnCells(room.columnCells),
      m_refused(room.refused)
{
    // A file that ended on an error may have left its updates.
    m_updates.clear();
    // Each column's keys of weight 0, numbered once per file.
    for (int position = 0; position < m_reader.headerFieldCount(); ++position) {
        const std::optional<uint32_t> number =
            position < RateRowReader::kFirstRateField
                ? std::nullopt
                : shortRateKeyNumber(m_reader.countryAt(position), m_reader.traits().unitLetter,
                                     m_reader.zoneAt(position), 0);
        m_keysOfWeightZero.push_back(number ? int64_t(*number) : kNoNumber);
    }
}

// Throws for r4error alone. Other statuses, such as a seek that finds nothing, pass through for
// the caller to interpret.
void RateRowWriter::check(int status)
{
    if (status == xbase::r4error) throw TableFailure(xbase::lastErrorOf(m_table));
}

// True only when the value is in the record. A value that is too wide is listed with its line and
// cell order, a missing column just gives false, and a table error throws. Callers use the result
// to count lost rates.
bool RateRowWriter::stored(int status, const std::string& field, std::string_view value)
{
    if (status == xbase::r4success) return true;
    if (status == xbase::r4tooWide) {
        m_tooWide.push_back({m_line, field, std::string(value), m_order});
    } else {
        check(status);  // r4noField: the table counts it for the file's message
    }
    return false;
}

bool RateRowWriter::stored(int status, const std::string& field, int value)
{
    // The text is made only for the list of values not stored.
    return status == xbase::r4success || stored(status, field, std::to_string(value));
}

void RateRowWriter::writeRow(const RateRows& rows, int line, StringList& row)
{
    m_line = line + 1;
    m_reader.read(rows, line, row);
    // The rate columns are looked up again only when the row's column changes.
    if (m_column == kNoColumn || m_reader.column() != m_columns[size_t(m_column)].name)
        m_column = columnNamed(m_reader.column());
    if (!m_reader.pakColumn().empty() &&
        (m_pakColumn == kNoColumn || m_reader.pakColumn() != m_columns[size_t(m_pakColumn)].name))
        m_pakColumn = columnNamed(m_reader.pakColumn());

    for (int position = RateRowReader::kFirstRateField; position < m_reader.fieldCount();
         ++position) {
        const ReadRate rate = m_reader.rate(position);
        if (!(rate.value > 0)) continue;
        m_reader.place(position);
        writeCell(position, rate.value, rate.text, rate.plainDecimals);
    }
}

int RateRowWriter::columnNamed(const std::string& name)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name == name) return int(i);
    }
    m_columns.push_back({name, xbase::d4field(m_table, name)});
    return int(m_columns.size() - 1);
}

void RateRowWriter::fillCell(Cell& cell, double rate, std::string_view rateText,
                             int plainDecimals) const
{
    cell.line = m_line;
    cell.order = m_order;
    cell.rate = rate;
    cell.rateText = rateText;
    cell.plainDecimals = plainDecimals;
    cell.column = m_column;
    if (m_reader.pakCopied()) cell.pakColumn = m_pakColumn;
    DescribedRecords::describe(cell.description, m_reader.country(), m_reader.traits().unitLetter,
                               m_reader.zone(), m_reader.weight());
}

// The number of the key of the cell at `position` (placed already), whose
// country, unit and zone are the column's, when it has one.
std::optional<uint32_t> RateRowWriter::keyNumber(int position) const
{
    const int64_t ofWeightZero = m_keysOfWeightZero[size_t(position)];
    if (ofWeightZero == kNoNumber) return std::nullopt;
    return shortRateKeyNumber(uint32_t(ofWeightZero), m_reader.weight());
}

void RateRowWriter::expectRows(int rows)
{
    m_updates.reserve(std::min(
        kUpdatesAtOnce,
        size_t(std::max(rows, 0)) *
            size_t(std::max(m_reader.headerFieldCount() - RateRowReader::kFirstRateField, 0))));
}

void RateRowWriter::writeCell(int position, double rate, std::string_view rateText,
                              int plainDecimals)
{
    ++m_order;
    // The key's number, when the run keeps keys and it has one: its text is
    // then made only for a record to append.
    const std::optional<uint32_t> number =
        m_records.keysKept() ? keyNumber(position) : std::nullopt;
    // A cut key would be another record's key: the cell is not stored at all.
    if (m_keyWidth > 0 && !(number && size_t(m_keyWidth) >= kShortRateKeyLength) &&
        m_reader.key().size() > size_t(m_keyWidth)) {
        m_keysTooLong.push_back({m_line, kKeyField, m_reader.key(), m_order});
        ++m_ratesNotStored;
        return;
    }
    if (const uint32_t recno = recordOfKey(number)) {
        ++m_updated;
        Cell& cell = m_updates.emplace_back();
        fillCell(cell, rate, lasting(rateText), plainDecimals);
        cell.recno = recno;
        if (m_updates.size() == kUpdatesAtOnce) writeUpdates();
        return;
    }
    Cell cell;
    fillCell(cell, rate, rateText, plainDecimals);
    // A record appended whole holds every value; one made field by field is
    // made only for a rate it can hold.
    const bool whole = appendWhole(cell);
    if (!whole) {
        if (!newRecordFits(rate, rateText, plainDecimals)) return;
        check(xbase::d4appendBlank(m_table));
        check(putText(m_table, m_keyField, kKeyField, m_reader.key()));
    }
    ++m_added;
    cell.recno = uint32_t(xbase::d4recNo(m_table));
    noteKey(number, cell.recno);
    if (whole) {
        m_described.note(cell.recno, cell.description);
    } else {
        writeValues(cell);
    }
}

// Appends the new record of `cell` with its bytes made at once: its key, its
// rate and PAK copy, its description, as a blank record and the writes of
// those values would make them. Only when the table has every one of those
// fields and takes every value; false otherwise, with nothing appended, and
// the record is then made field by field, which counts and lists what the
// table cannot store.
bool RateRowWriter::appendWhole(const Cell& cell)
{
    if (m_blankRecord.empty()) {
        m_blankRecord.assign(xbase::d4recWidth(m_table), ' ');
        if (m_blankRecord.empty()) return false;
    }
    std::string& record = m_newRecord;
    record = m_blankRecord;
    const auto put = [&](const xbase::FIELD4* field, auto bytesOf) {
        return field != nullptr && size_t(field->offset) + field->width <= record.size() &&
               bytesOf(*field, record.data() + field->offset);
    };
    const auto rate = [&](int column) {
        return put(m_columns[size_t(column)].field, [&](const xbase::FIELD4& field, char* out) {
            return xbase::f4numberBytes(m_table, field, cell.rate, cell.rateText,
                                        cell.plainDecimals, out);
        });
    };
    if (!put(m_keyField,
             [&](const xbase::FIELD4& field, char* out) {
                 return xbase::f4textBytes(m_table, field, m_reader.key(), out);
             }) ||
        !rate(cell.column) || (cell.pakColumn != kNoColumn && !rate(cell.pakColumn)) ||
        !m_fields.putInto(record, cell.description))
        return false;
    check(xbase::d4appendRecord(m_table, record));
    return true;
}

// The record of the cell's key, 0 when the table has none: from the run's
// keys, or sought (and then kept) unless the run's keys are complete.
[[gnu::always_inline]] inline uint32_t RateRowWriter::recordOfKey(std::optional<uint32_t> number)
{
    if (m_records.keysKept()) {
        const KeyDirectory& keys = m_records.keys();
        const uint32_t known = number ? keys.find(*number) : keys.find(m_reader.key());
        if (known != 0 || keys.complete()) return known;
    }
    const int found = xbase::d4seek(m_table, m_reader.key().c_str());
    if (found != xbase::r4success) {
        check(found);
        return 0;
    }
    const auto recno = uint32_t(xbase::d4recNo(m_table));
    noteKey(number, recno);
    return recno;
}

void RateRowWriter::noteKey(std::optional<uint32_t> number, uint32_t recno)
{
    if (!m_records.keysKept()) return;
    if (number) {
        m_records.keys().note(*number, recno);
    } else {
        m_records.keys().note(m_reader.key(), recno);
    }
}

// Puts the cells in record order in two runs, a record's cells in the
// file's order. Rows mostly follow the table's order, as a file like the one
// before it does: the cells that come after all those before them stay where
// they are, and the others (a file's zones of another country's records,
// say) are taken out, their record numbers left 0, and sorted alone into
// m_later. A record's cells that stay all come before its cells taken out,
// in the file (a cell is taken out only for a record below one met
// earlier), so the runs one after the other keep each record's order.
void RateRowWriter::orderByRecord()
{
    m_later.clear();
    const auto byRecno = [](const Cell& a, const Cell& b) { return a.recno < b.recno; };
    const auto firstOut = std::is_sorted_until(m_updates.begin(), m_updates.end(), byRecno);
    if (firstOut == m_updates.end()) return;
    uint32_t highest = (firstOut - 1)->recno;
    for (auto cell = firstOut; cell != m_updates.end(); ++cell) {
        if (cell->recno >= highest) {
            highest = cell->recno;
        } else {
            m_later.push_back(*cell);
            cell->recno = 0;
        }
    }
    std::sort(m_later.begin(), m_later.end(), [](const Cell& a, const Cell& b) {
        return a.recno < b.recno || (a.recno == b.recno && a.order < b.order);
    });
}

// The cells held so far, written while they and the records they meet are
// still in the processor's caches. Each batch holds the cells that came
// after the last one's, so a field written twice still ends with the file's
// last value; the cell being written keeps its line and number.
void RateRowWriter::writeUpdates()
{
    const int line = m_line;
    const long order = m_order;
    orderByRecord();
    describeUpdated();
    writeUpdatedRates();
    m_updates.clear();
    m_keptTexts.clear();
    m_line = line;
    m_order = order;
}

void RateRowWriter::finish()
{
    writeUpdates();
    std::stable_sort(
        m_tooWide.begin(), m_tooWide.end(),
        [](const UnstoredValue& a, const UnstoredValue& b) { return a.cell < b.cell; });
}

// The rates and PAK copies of the cells of records that existed, column by
// column, each column's in record order: the same values as cell by cell,
// since a record's cells keep the file's order within each column, without
// a call per cell.
void RateRowWriter::writeUpdatedRates()
{
    // Counted (while the records were described), so that each column's
    // writes take their room at once.
    std::vector<size_t>& counts = m_columnCounts;
    m_columnWrites.resize(m_columns.size());
    m_columnCells.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        m_columnWrites[c].resize(counts[c]);
        m_columnCells[c].resize(counts[c]);
        counts[c] = 0;  // from here on, how many each column has been given
    }
    const auto give = [&](size_t column, size_t i, const Cell& cell) {
        const size_t at = counts[column]++;
        // Member by member: a whole write made on the stack and copied would
        // be read back before its pieces reach the cache.
        tables::NumberWrite& write = m_columnWrites[column][at];
        write.recno = cell.recno;
        write.value = cell.rate;
        write.text = cell.rateText;
        write.plainDecimals = cell.plainDecimals;
        m_columnCells[column][at] = i;
    };
    forEachUpdate([&](const Cell& cell, size_t i) {
        give(size_t(cell.column), i, cell);
        if (cell.pakColumn != kNoColumn) give(size_t(cell.pakColumn), i, cell);
    });
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Column& column = m_columns[c];
        const std::vector<tables::NumberWrite>& writes = m_columnWrites[c];
        if (column.field == nullptr) {
            // The table lacks the column: every write is counted by its name.
            for (size_t i = 0; i < writes.size(); ++i) {
                const Cell& cell = update(m_columnCells[c][i]);
                m_line = cell.line;
                m_order = cell.order;
                if (!stored(xbase::dreplace(m_table, column.name, cell.rate), column.name,
                            cell.rateText))
                    ++m_ratesNotStored;
            }
            continue;
        }
        m_refused.clear();
        check(xbase::dreplaceAll(m_table, *column.field, writes.data(), writes.size(), m_refused));
        for (const size_t i : m_refused) {
            const Cell& cell = update(m_columnCells[c][i]);
            m_tooWide.push_back({cell.line, column.name, std::string(cell.rateText), cell.order});
            ++m_ratesNotStored;
        }
    }
}

// The descriptive fields of the records the cells of records that existed
// met, each record's once, in record order.
void RateRowWriter::describeUpdated()
{
    // The columns' writes are counted on the way, for writeUpdatedRates().
    m_columnCounts.assign(m_columns.size(), 0);
    for (const Cell& cell : m_updates) {
        if (cell.recno != 0) describeUpdated(cell);
    }
    for (const Cell& cell : m_later) describeUpdated(cell);
}

[[gnu::always_inline]] inline void RateRowWriter::describeUpdated(const Cell& cell)
{
    ++m_columnCounts[size_t(cell.column)];
    if (cell.pakColumn != kNoColumn) ++m_columnCounts[size_t(cell.pakColumn)];
    if (m_described.holds(cell.recno, cell.description)) return;
    m_line = cell.line;
    m_order = cell.order;
    check(xbase::d4go(m_table, cell.recno));
    if (describe(cell.description)) m_described.note(cell.recno, cell.description);
}

// Writes a cell's rate, its PAK copy and its record's descriptive fields
// into the current record.
void RateRowWriter::writeValues(const Cell& cell)
{
    m_line = cell.line;
    m_order = cell.order;
    for (const int written : {cell.column, cell.pakColumn}) {
        if (written == kNoColumn) continue;
        const Column& column = m_columns[size_t(written)];
        if (!stored(putRate(m_table, column.field, column.name, cell.rate, cell.rateText,
                            cell.plainDecimals),
                    column.name, cell.rateText))
            ++m_ratesNotStored;
    }
    if (m_described.holds(cell.recno, cell.description)) return;
    if (describe(cell.description)) m_described.note(cell.recno, cell.description);
}

// Writes the current record's descriptive fields; whether all were stored.
bool RateRowWriter::describe(const DescribedRecords::Description& d)
{
    const std::string country(d.country, strnlen(d.country, sizeof d.country));
    bool all = stored(putText(m_table, m_fields.country(), kCountryField, country), kCountryField,
                      country);
    all &=
        stored(putInteger(m_table, m_fields.year(), kYearField, kRateYear), kYearField, kRateYear);
    all &= stored(putLogical(m_table, m_fields.pounds(), kPoundsField, d.unit == 'T'), kPoundsField,
                  "");
    all &= stored(putInteger(m_table, m_fields.zone(), kZoneField, d.zone), kZoneField, d.zone);
    all &= stored(putInteger(m_table, m_fields.weight(), kWeightFieldName, d.weight),
                  kWeightFieldName, d.weight);
    return all;
}

bool RateRowWriter::newRecordFits(double rate, std::string_view rateText, int plainDecimals)
{
    const Column& column = m_columns[size_t(m_column)];
    const Column* pakColumn = m_reader.pakCopied() ? &m_columns[size_t(m_pakColumn)] : nullptr;
    const auto fits = [&](const Column& in) {
        return rateFits(m_table, in.field, in.name, rate, rateText, plainDecimals);
    };
    const std::string* tooWide = nullptr;
    if (!fits(column))
        tooWide = &column.name;
    else if (pakColumn && !fits(*pakColumn))
        tooWide = &pakColumn->name;
    if (tooWide != nullptr) {
        m_tooWide.push_back({m_line, *tooWide, std::string(rateText), m_order});
    } else if (!rateFits(m_table, m_fields.weight(), kWeightFieldName, m_reader.weight(), {},
                         tables::kNotPlainText)) {
        m_tooWide.push_back({m_line, kWeightFieldName, std::to_string(m_reader.weight()), m_order});
    } else {
        return true;
    }
    m_ratesNotStored += pakColumn ? 2 : 1;
    return false;
}

}  // namespace vessa
