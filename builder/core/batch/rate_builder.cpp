// SPDX-License-Identifier: MIT
// RateBuilder's runs: the batch run over a folder and the single-file run.
#include "batch/rate_builder.h"

#include <exception>
#include <new>
#include <utility>

#include "batch/index_verification.h"
#include "batch/rate_row_writer.h"
#include "common/busy_table.h"
#include "common/messages.h"
#include "layout/rate_table_layout.h"
#include "rates/rate_file_name.h"
#include "rates/rate_file_read_ahead.h"
#include "rates/rate_file_search.h"

namespace vessa {

namespace {

// Disables the front end's commands for the length of a run and enables them
// again on every way out, so an error that ends the run leaves it idle.
class CommandsDisabled {
public:
    explicit CommandsDisabled(FrontEnd& frontEnd) : m_frontEnd(frontEnd)
    {
        m_frontEnd.setCommandsEnabled(false);
    }
    ~CommandsDisabled() { m_frontEnd.setCommandsEnabled(true); }
    CommandsDisabled(const CommandsDisabled&) = delete;
    CommandsDisabled& operator=(const CommandsDisabled&) = delete;

private:
    FrontEnd& m_frontEnd;
};

// Drops the read-ahead's plan on every way out of a run: a run that ends
// early reads none of the files it will not convert.
class PlanDropped {
public:
    explicit PlanDropped(RateFileReadAhead& readAhead) : m_readAhead(readAhead) {}
    ~PlanDropped() { m_readAhead.plan({}); }
    PlanDropped(const PlanDropped&) = delete;
    PlanDropped& operator=(const PlanDropped&) = delete;

private:
    RateFileReadAhead& m_readAhead;
};

// The files after which a run's table goes to the disk while the rest
// convert: two thirds of them, which leaves the last third's time for the
// disk to take the first two, and one more, so that what the file at two
// thirds wrote has settled (Table::writeAhead() leaves what the last file
// changed); none for a run too short for it.
size_t writeAheadAfter(size_t files)
{
    const size_t after = (2 * files + 2) / 3 + 1;
    return after < files ? after : 0;
}

}  // namespace

RateBuilder::RateBuilder(FrontEnd& frontEnd, xbase::CODE4* code, std::string appPath)
    : m_frontEnd(frontEnd),
      m_code(code),
      m_appPath(std::move(appPath)),
      m_writerRoom(std::make_unique<RowWriterRoom>()),
      m_readAhead(std::make_unique<RateFileReadAhead>())
{
    xbase::code4lockWait(
        m_code, kBusyTableWait,
        [this](const std::string& tablePath) {
            m_frontEnd.ShowStatus(messages::waitingForTable(tablePath, kBusyTableWait.count()));
        },
        // The status line never still says it waits once the wait is over.
        [this](const std::string& tablePath, bool locked) {
            m_frontEnd.ShowStatus(locked ? std::string() : messages::tableInUse(tablePath));
        });
}

RateBuilder::~RateBuilder()
{
    xbase::code4lockWait(m_code, {}, nullptr);  // the context outlives the builder it would call
}

template <typename Convert>
void RateBuilder::asOneChange(const std::string& tablePath, Convert convert)
{
    xbase::code4beginRun(m_code);
    try {
        convert();
    } catch (const RunError& error) {
        // What the files converted before the error wrote stays.
        const std::optional<std::string> failed = commitRun(tablePath);
        if (!failed) throw;
        throw RunError(std::string(error.what()) + "\n" + *failed);
    } catch (const std::bad_alloc&) {
        // A record may be half stored: none of the run is kept.
        xbase::code4abandonRun(m_code);
        throw RunError(messages::outOfMemory(tablePath));
    } catch (...) {
        // Nor after anything else unforeseen; the run ends here, so the next
        // one starts afresh rather than joining this one's changes.
        xbase::code4abandonRun(m_code);
        throw;
    }
    if (const std::optional<std::string> failed = commitRun(tablePath)) throw RunError(*failed);
}

RunSummary RateBuilder::runBatch()
{
    m_summary = {};
    CommandsDisabled busy(m_frontEnd);

    // An input box without a folder part means the current folder, for the
    // table and the search alike.
    const std::string workingFolder = folderPart(m_frontEnd.inputPath());
    // The preparation is part of the run: a table it makes appears only when
    // the run commits, and not at all when the preparation fails.
    bool prepared = false;
    asOneChange(rateTablePath(workingFolder), [&] {
        prepared = PrepareRateTable(workingFolder, m_appPath);
        if (!prepared) {
            xbase::code4abandonRun(m_code);
            return;
        }
        // Each file is handed over through the input box, which the conversion
        // reads back; the next one is read meanwhile.
        std::vector<std::string> paths;
        for (const std::string& name : findRateFiles(workingFolder))
            paths.push_back(workingFolder + name);
        m_readAhead->plan(paths);
        PlanDropped dropped(*m_readAhead);
        for (size_t done = 0; done < paths.size();) {
            m_frontEnd.setInputPath(paths[done]);
            ConvertRateFile();
            if (++done == writeAheadAfter(paths.size()) && !m_frontEnd.multiPieceChosen())
                writeAhead(workingFolder);
        }
        if (m_frontEnd.multiPieceChosen()) {
            m_frontEnd.ShowStatus(messages::kConvertingMultiPiece);
            RunMultiPiecePass(workingFolder);
        }
    });
    if (!prepared) return m_summary;
    m_frontEnd.ShowStatus(messages::kProcessComplete);
    m_summary.completed = true;
    return m_summary;
}

RunSummary RateBuilder::runSingle()
{
    m_summary = {};
    CommandsDisabled busy(m_frontEnd);
    if (const auto refusal = rateTableRefusal(m_code, folderPart(m_frontEnd.inputPath()))) {
        m_frontEnd.showMessage(*refusal);
        return m_summary;
    }
    m_frontEnd.ShowStatus(messages::processing(m_frontEnd.inputPath()));
    asOneChange(rateTablePath(folderPart(m_frontEnd.inputPath())), [this] { ConvertRateFile(); });
    m_frontEnd.ShowStatus(messages::kProcessComplete);
    m_summary.completed = true;
    return m_summary;
}

void RateBuilder::writeAhead(const std::string& workingFolder)
{
    if (xbase::code4writeAhead(m_code) == xbase::r4success) return;
    // The run failed: it ends here, as it would have at its end.
    const std::string tablePath = rateTablePath(workingFolder);
    throw RunError(commitRun(tablePath).value_or(
        messages::cannotStoreRun(tablePath, xbase::lastError(m_code))));
}

std::optional<std::string> RateBuilder::commitRun(const std::string& tablePath)
{
    if (xbase::code4endRun(m_code) == xbase::r4success) return std::nullopt;
    m_summary.filesConverted = 0;
    m_summary.recordsAdded = 0;
    m_summary.recordsUpdated = 0;
    m_summary.ratesNotStored = 0;
    return messages::cannotStoreRun(tablePath, xbase::lastError(m_code));
}

}  // namespace vessa
