// SPDX-License-Identifier: MIT
#include "readback/rate_table_index.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>

#include "common/messages.h"
#include "readback/rate_record_fields.h"
#include "tables/table.h"

namespace vessa {

namespace {

// Records read between two reports of progress.
constexpr uint32_t kProgressStep = 4096;
// Fewer records are read faster by one thread than shared out.
constexpr uint32_t kMinStretch = kProgressStep;
// A single pass needs no more than the pages it is reading.
constexpr size_t kPassCachePages = 64;

// Adds the records of a pass to an index, keeping the part the last one went
// to: a table's records of one country and unit mostly lie together.
class IndexFiller {
public:
    IndexFiller(RateTableIndex& index, const RateRecordFields& fields)
        : m_index(index), m_fields(fields)
    {
    }

    void add(const tables::Table& table, uint32_t recno)
    {
        ++m_index.records;
        const std::string_view country = m_fields.country(table);
        const bool pounds = m_fields.pounds(table);
        IndexedPart* part = partOf(country, pounds);
        if (part == nullptr) {
            // A part starts with its first record that holds a rate.
            if (!holdsAnyRate(table)) return;
            part = &addPart(country, pounds);
        }
        noteRates(table, *part);
        part->recnos.push_back(recno);
        part->zones.push_back(m_fields.zone(table));
        part->weights.push_back(m_fields.weight(table));
    }

private:
    // A rate is a positive number, as readRateTable reads them.
    bool holdsRate(const tables::Table& table, size_t column) const
    {
        return m_fields.rate(table, column).has_value();
    }

    bool holdsAnyRate(const tables::Table& table) const
    {
        for (size_t column = 0; column < m_fields.rateFields().size(); ++column)
            if (holdsRate(table, column)) return true;
        return false;
    }

    // Only the columns the part has no rate in yet are read: after its first
    // records, most of a record's fields are not looked at.
    void noteRates(const tables::Table& table, IndexedPart& part) const
    {
        for (size_t column = 0; column < m_fields.rateFields().size(); ++column) {
            if (!part.columnsWithRates[column] && holdsRate(table, column))
                part.columnsWithRates[column] = true;
        }
    }

    IndexedPart* partOf(std::string_view country, bool pounds)
    {
        if (m_last == nullptr || m_last->pounds != pounds || m_last->country != country) {
            const auto found = m_index.parts.find({std::string(country), pounds});
            if (found == m_index.parts.end()) return nullptr;
            m_last = &found->second;
        }
        return m_last;
    }

    IndexedPart& addPart(std::string_view country, bool pounds)
    {
        IndexedPart& part = m_index.parts[{std::string(country), pounds}];
        part.country = std::string(country);
        part.pounds = pounds;
        part.columnsWithRates.assign(m_fields.rateFields().size(), false);
        m_last = &part;
        return part;
    }

    RateTableIndex& m_index;
    const RateRecordFields& m_fields;
    IndexedPart* m_last = nullptr;
};

// One stretch of a table's records, read into an index of its own by one thread.
struct Stretch {
    uint32_t first = 1;
    uint32_t last = 0;  // inclusive
    RateTableIndex index;
    tables::Status status;
    bool stopped = false;           // told to stop, by the progress or another stretch's failure
    std::atomic<uint32_t> read{0};  // records read so far
};

// Stretches of at least kMinStretch records, at most `threads` of them, that
// cover records 1 to `total`; one when there are none.
std::vector<Stretch> stretchesOf(uint32_t total, unsigned threads)
{
    const uint32_t count = std::clamp<uint32_t>(total / kMinStretch, 1, std::max(threads, 1U));
    std::vector<Stretch> stretches(count);
    for (uint32_t i = 0; i < count; ++i) {
        stretches[i].first = uint32_t(uint64_t(total) * i / count) + 1;
        stretches[i].last = uint32_t(uint64_t(total) * (i + 1) / count);
    }
    return stretches;
}

// Reads the stretch's records of `table`. Every kProgressStep records it
// notes how far it came, and stops when `stop` is set or `report` answers
// false; a failure sets `stop` for the other stretches.
tables::Status readStretch(tables::Table& table, const RateRecordFields& fields, Stretch& stretch,
                           std::atomic<bool>& stop, const std::function<bool()>& report)
{
    IndexFiller filler(stretch.index, fields);
    for (uint32_t recno = stretch.first; recno <= stretch.last; ++recno) {
        if ((recno - stretch.first) % kProgressStep == 0) {
            stretch.read = recno - stretch.first;
            if (report && !report()) stop = true;
            if (stop) {
                stretch.stopped = true;
                return tables::Status::ioError(table.path() + ": the read was stopped");
            }
        }
        const auto moved = table.go(recno);
        if (!moved.ok() || !moved.value()) {
            stop = true;
            if (!moved.ok()) return moved.status();
            return tables::Status::corruption(table.path() + ": record " + std::to_string(recno) +
                                              " cannot be read");
        }
        if (!table.isDeleted()) filler.add(table, recno);
    }
    stretch.read = stretch.last - stretch.first + 1;
    return tables::Status::ok();
}

// A stretch read through a table opened for it alone: the same file as the
// first opener's, which holds the lock meanwhile, unless the name has since
// been given to another file.
tables::Status readStretchApart(const std::string& dbfPath, const tables::TableOptions& options,
                                const FileStamp& stamp, Stretch& stretch, std::atomic<bool>& stop)
{
    auto opened = tables::Table::open(dbfPath, options);
    tables::Status status = opened.status();
    if (opened.ok()) {
        auto fields = RateRecordFields::of(*opened.value());
        if (fileStampOf(dbfPath) != stamp)
            status = tables::Status::invalidArgument(messages::rateTableChanged(dbfPath));
        else if (!fields.ok())
            status = fields.status();
        else
            return readStretch(*opened.value(), fields.value(), stretch, stop, {});
    }
    stop = true;
    return status;
}

// Gives back what the parts' columns grew by and did not use.
void giveBackUnused(RateTableIndex& index)
{
    for (auto& [countryUnit, part] : index.parts) {
        part.recnos.shrink_to_fit();
        part.zones.shrink_to_fit();
        part.weights.shrink_to_fit();
    }
}

// Adds a later stretch's index to `index`, whose records all come before it.
void appendStretch(RateTableIndex& index, RateTableIndex stretch)
{
    index.records += stretch.records;
    for (auto& [countryUnit, part] : stretch.parts) {
        auto [found, added] = index.parts.try_emplace(countryUnit, std::move(part));
        if (added) continue;
        IndexedPart& joined = found->second;
        joined.recnos.insert(joined.recnos.end(), part.recnos.begin(), part.recnos.end());
        joined.zones.insert(joined.zones.end(), part.zones.begin(), part.zones.end());
        joined.weights.insert(joined.weights.end(), part.weights.begin(), part.weights.end());
        for (size_t column = 0; column < joined.columnsWithRates.size(); ++column)
            joined.columnsWithRates[column] =
                joined.columnsWithRates[column] || part.columnsWithRates[column];
    }
}

}  // namespace

const IndexedPart* RateTableIndex::part(const std::string& country, bool pounds) const
{
    const auto found = parts.find({country, pounds});
    return found == parts.end() ? nullptr : &found->second;
}

size_t RateTableIndex::bytes() const
{
    size_t total = sizeof(*this) + columns.capacity() * sizeof(RateColumn);
    for (const auto& [countryUnit, part] : parts) {
        total += sizeof(part) + countryUnit.first.capacity() + part.country.capacity() +
                 part.recnos.capacity() * sizeof(uint32_t) +
                 part.zones.capacity() * sizeof(int32_t) +
                 part.weights.capacity() * sizeof(int32_t) + part.columnsWithRates.capacity() / 8;
    }
    return total;
}

tables::Result<RateTableIndex> indexRateTable(const std::string& dbfPath,
                                              tables::TableOptions options,
                                              const IndexProgress& progress, unsigned threads)
{
    options.withoutIndex = options.readOnly;
    if (options.cachePages == 0) options.cachePages = kPassCachePages;
    auto opened = tables::Table::open(dbfPath, options);
    if (!opened.ok()) return opened.status();
    tables::Table& table = *opened.value();
    auto fields = RateRecordFields::of(table);
    if (!fields.ok()) return fields.status();
    // Taken under the table's lock, so no writer came between it and the records.
    const std::optional<FileStamp> stamp = fileStampOf(dbfPath);
    if (!stamp) return tables::Status::ioError(dbfPath + ": cannot be looked at");

    const uint32_t total = table.recordCount();
    std::vector<Stretch> stretches = stretchesOf(total, threads);
    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < stretches.size(); ++i) {
        helpers.emplace_back([&, i] {
            stretches[i].status = readStretchApart(dbfPath, options, *stamp, stretches[i], stop);
        });
    }
    // This thread reads the first stretch and tells the progress of all.
    const std::function<bool()> report = [&] {
        uint32_t read = 0;
        for (const Stretch& stretch : stretches) read += stretch.read;
        return !progress || progress(read, total);
    };
    stretches[0].status = readStretch(table, fields.value(), stretches[0], stop, report);
    for (std::thread& helper : helpers) helper.join();

    RateTableIndex index;
    index.columns = fields.value().columns();
    index.lastUpdate = table.lastUpdate();
    index.stamp = *stamp;
    // A stretch's own failure says more than the stop it caused in the others.
    for (const Stretch& stretch : stretches)
        if (!stretch.status.isOk() && !stretch.stopped) return stretch.status;
    for (Stretch& stretch : stretches) {
        if (!stretch.status.isOk()) return stretch.status;
        appendStretch(index, std::move(stretch.index));
    }
    giveBackUnused(index);
    if (progress) progress(total, total);
    return index;
}

}  // namespace vessa
