// SPDX-License-Identifier: MIT
#include "console_front_end.h"

#include <utility>

#include "progress_bar.h"
#include "rates/rate_file_name.h"

namespace vessa::cli {

namespace {
// Back to the start of the line and clear it (ANSI), so the bar leaves no trace.
constexpr const char* kEraseLine = "\r\033[K";

// "FILE: text", unless the text names the file already.
std::string namingFile(const std::string& file, const std::string& text)
{
    if (text.find(file) != std::string::npos) return text;
    return file + ": " + text;
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::string inputPath, bool multiPiece, std::ostream& out,
                                 std::ostream& err, std::optional<int> progressTotal,
                                 std::ostream* bar)
    : m_inputPath(std::move(inputPath)),
      m_multiPiece(multiPiece),
      m_out(out),
      m_err(err),
      m_bar(bar != nullptr ? *bar : err),
      m_progressTotal(progressTotal)
{
}

void ConsoleFrontEnd::setInputPath(const std::string& path)
{
    // A run hands over each file through the input path: that is one step of progress.
    m_inputPath = path;
    ++m_handedOver;
    settleFile();
    m_files.push_back({path, FileOutcome::Result::Unfinished, {}});
    m_fileOpen = true;
    if (m_summary != nullptr) {
        m_convertedBefore = m_summary->filesConverted;
        m_rejectedBefore = m_summary->filesRejected;
    }
    if (m_progressTotal) {
        eraseBar();
        drawBar();
    }
}

void ConsoleFrontEnd::ShowStatus(const std::string& text)
{
    // An empty status clears a window's status line; here there is nothing to clear.
    if (text.empty()) return;
    settleFile();
    m_lastStatus = text;
    writeLine(m_out, text);
}

void ConsoleFrontEnd::showMessage(const std::string& text)
{
    // The core shows a file's messages before it counts the file.
    settleFile();
    (m_fileOpen ? m_files.back().messages : m_runMessages).push_back(text);
    writeLine(m_err, m_fileOpen ? namingFile(m_files.back().file, text) : text);
}

std::string ConsoleFrontEnd::runErrorText(const std::string& error) const
{
    if (m_files.empty() || m_files.back().result != FileOutcome::Result::Unfinished) return error;
    // An error that names the table or a rate file says what it is about; a
    // failed commit after the last file, too, leaves that file uncounted.
    const std::string& file = m_files.back().file;
    if (error.find(folderPart(file)) != std::string::npos) return error;
    return file + ": " + error;
}

void ConsoleFrontEnd::finish()
{
    settleFile();
    m_fileOpen = false;
    eraseBar();
    m_progressTotal.reset();  // lines written after the run stand alone
}

void ConsoleFrontEnd::settleFile()
{
    if (!m_fileOpen || m_summary == nullptr) return;
    if (m_summary->filesConverted > m_convertedBefore) {
        m_files.back().result = FileOutcome::Result::Converted;
        m_fileOpen = false;
    } else if (m_summary->filesRejected > m_rejectedBefore) {
        m_files.back().result = FileOutcome::Result::Rejected;
        m_fileOpen = false;
    }
}

void ConsoleFrontEnd::writeLine(std::ostream& stream, const std::string& text)
{
    eraseBar();
    stream << text << '\n';
    stream.flush();
    if (m_progressTotal) drawBar();
}

void ConsoleFrontEnd::eraseBar()
{
    if (!m_barShown) return;
    m_bar << kEraseLine;
    m_bar.flush();
    m_barShown = false;
}

void ConsoleFrontEnd::drawBar()
{
    m_bar << renderProgressBar(m_handedOver, *m_progressTotal);
    m_bar.flush();
    m_barShown = true;
}

}  // namespace vessa::cli
