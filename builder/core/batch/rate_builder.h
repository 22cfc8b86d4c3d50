// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "batch/front_end.h"
#include "batch/run_records.h"
#include "common/run_error.h"

namespace xbase {
struct CODE4;
}

namespace vessa {

class RateFileReadAhead;
class RateRowWriter;
struct RowWriterRoom;

// What one run did, for the command-line tool's closing summary.
struct RunSummary {
    int filesConverted = 0;
    int filesRejected = 0;    // refused with a message
    long recordsAdded = 0;    // appended for a new key
    long recordsUpdated = 0;  // found by key and written again, counted per positive rate
    long ratesNotStored = 0;  // too wide, key too long, or a column the table lacks
    bool completed = false;   // the run reached its end ("Process Complete.")
};

// The builder's work, shared by the window, the command-line tool and the tests.
// It talks to its front end only through FrontEnd.
class RateBuilder {
public:
    // A table that another program has open is waited for a few seconds,
    // saying so on the status line, for as long as the builder lives.
    RateBuilder(FrontEnd& frontEnd, xbase::CODE4* code, std::string appPath);
    ~RateBuilder();
    RateBuilder(const RateBuilder&) = delete;
    RateBuilder& operator=(const RateBuilder&) = delete;

    // "Create Vessa": prepare, convert every rate file of the working folder, optional pass.
    // On a RunError the command buttons are enabled again before it propagates: the
    // run ends (no more files, no pass, no "Process Complete."), nothing stays open,
    // and summary() tells what the run did up to the error.
    RunSummary runBatch();
    // "Just Do One": converts the file named in the input box, no preparation, no pass.
    // Errors propagate as in runBatch.
    RunSummary runSingle();

    // The steps, public for the front ends and the tests.
    void ConvertRateFile();
    bool PrepareRateTable(const std::string& workingFolder, const std::string& appPath);
    void RunMultiPiecePass(const std::string& workingFolder);

    const RunSummary& summary() const { return m_summary; }

private:
    // After a file: the values the rate table could not hold, said once.
    void reportLostValues(const std::map<std::string, long>& missing, const RateRowWriter& writer);
    // Runs `convert` as one change to the rate table at `tablePath`: the table
    // stays open from the first file to the end, and the end commits it once,
    // also when an error ends the run (what was written before it stays). A
    // failed commit leaves the table as it was before the run; the summary
    // then counts nothing as converted, and the run ends on that error.
    template <typename Convert>
    void asOneChange(const std::string& tablePath, Convert convert);
    // Commits the run; its failure's message, none when every change is stored.
    std::optional<std::string> commitRun(const std::string& tablePath);
    // Most of a batch run's files are converted: the table made so far goes
    // to the disk while the rest convert. Not when the multi-piece pass
    // follows, which rewrites every record. A failure ends the run at once.
    void writeAhead(const std::string& workingFolder);

    FrontEnd& m_frontEnd;
    xbase::CODE4* m_code;
    std::string m_appPath;
    RunSummary m_summary;
    // What the run knows of the table's records: a conversion outside it
    // (the table let go in between) knows nothing.
    RunRecords m_records;
    std::unique_ptr<RowWriterRoom> m_writerRoom;  // a rate file's updates, reused
    // A batch run's next rate file, read while the one before is converted.
    std::unique_ptr<RateFileReadAhead> m_readAhead;
};

}  // namespace vessa
