// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/front_end.h"
#include "batch/rate_builder.h"

namespace vessa::cli {

// What became of one file a run handed over, and the messages shown about it.
struct FileOutcome {
    enum class Result { Converted, Rejected, Unfinished };
    std::string file;
    Result result = Result::Unfinished;
    std::vector<std::string> messages;
};

// The builder's front end on a terminal or in a script. Statuses go to `out`,
// one a line; the messages the window would show in boxes go to `err`, one a
// line, in the window's words: a message about the file being converted that
// does not name it follows that file's path ("/rates/MEX_LUN_LB.csv: Country
// code must be ..."), so that a log says which file it was. When
// `progressTotal` is given (the error stream is a terminal), a progress bar of
// the files handed over so far is kept on the last line of `err` and redrawn
// below each new line of either stream. The bar is drawn through `bar` (null:
// `err`): the same terminal as `err`, but passing the bar's control
// characters, which `err` would show as text (EscapedOutput).
class ConsoleFrontEnd : public FrontEnd {
public:
    ConsoleFrontEnd(std::string inputPath, bool multiPiece, std::ostream& out, std::ostream& err,
                    std::optional<int> progressTotal = std::nullopt, std::ostream* bar = nullptr);

    std::string inputPath() override { return m_inputPath; }
    void setInputPath(const std::string& path) override;
    void ShowStatus(const std::string& text) override;
    void showMessage(const std::string& text) override;
    bool multiPieceChosen() override { return m_multiPiece; }
    void setCommandsEnabled(bool) override {}

    // Takes the progress bar off the screen; call before printing anything else.
    void finish();
    // The run's counts, which tell whether the current file was converted or
    // rejected; without them every file stays unfinished.
    void followSummary(const RunSummary* summary) { m_summary = summary; }
    // Each file handed over, in order, with its result and messages.
    const std::vector<FileOutcome>& files() const { return m_files; }
    // The messages shown while no file was being converted.
    const std::vector<std::string>& runMessages() const { return m_runMessages; }
    // The last status shown, empty when none.
    const std::string& lastStatus() const { return m_lastStatus; }
    // The error that ended the run, as `err` shows it: one that names no file
    // of the run's folder follows the path of the file whose conversion it
    // ended, if one was left unfinished.
    std::string runErrorText(const std::string& error) const;

private:
    void writeLine(std::ostream& stream, const std::string& text);
    void eraseBar();
    void drawBar();
    // Closes the current file once the counts say what became of it.
    void settleFile();

    std::string m_inputPath;
    bool m_multiPiece;
    std::ostream& m_out;
    std::ostream& m_err;
    std::ostream& m_bar;
    std::optional<int> m_progressTotal;
    int m_handedOver = 0;
    bool m_barShown = false;
    std::string m_lastStatus;
    const RunSummary* m_summary = nullptr;
    std::vector<FileOutcome> m_files;
    std::vector<std::string> m_runMessages;
    bool m_fileOpen = false;
    int m_convertedBefore = 0;
    int m_rejectedBefore = 0;
};

}  // namespace vessa::cli
