// SPDX-License-Identifier: MIT
#include "cli/console_front_end.h"

#include <utility>

#include "cli/progress_bar.h"

namespace vessa::cli {

namespace {
// Back to the start of the line and clear it (ANSI), so the bar leaves no trace.
constexpr const char* kEraseLine = "\r\033[K";
}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::string inputPath, bool multiPiece, std::ostream& out,
                                 std::ostream& err, std::optional<int> progressTotal)
    : m_inputPath(std::move(inputPath)),
      m_multiPiece(multiPiece),
      m_out(out),
      m_err(err),
      m_progressTotal(progressTotal)
{
}

void ConsoleFrontEnd::setInputPath(const std::string& path)
{
    // A run hands over each file through the input path: that is one step of progress.
    m_inputPath = path;
    ++m_handedOver;
    if (m_progressTotal) {
        eraseBar();
        drawBar();
    }
}

void ConsoleFrontEnd::ShowStatus(const std::string& text)
{
    m_lastStatus = text;
    writeLine(m_out, text);
}

void ConsoleFrontEnd::showMessage(const std::string& text)
{
    writeLine(m_err, text);
}

void ConsoleFrontEnd::finish()
{
    eraseBar();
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
    m_out << kEraseLine;
    m_out.flush();
    m_barShown = false;
}

void ConsoleFrontEnd::drawBar()
{
    m_out << renderProgressBar(m_handedOver, *m_progressTotal);
    m_out.flush();
    m_barShown = true;
}

}  // namespace vessa::cli
