// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/front_end.h"

namespace vessa::cli {

// The builder's front end on a terminal or in a script. Statuses go to `out`,
// one a line; the messages the window would show in boxes go to `err`,
// verbatim, one a line. When `progressTotal` is given (the output is a
// terminal), a progress bar of the files handed over so far is kept on the
// last line of `out` and redrawn below each new line.
class ConsoleFrontEnd : public FrontEnd {
public:
    ConsoleFrontEnd(std::string inputPath, bool multiPiece, std::ostream& out, std::ostream& err,
                    std::optional<int> progressTotal = std::nullopt);

    std::string inputPath() override { return m_inputPath; }
    void setInputPath(const std::string& path) override;
    void ShowStatus(const std::string& text) override;
    void showMessage(const std::string& text) override;
    bool multiPieceChosen() override { return m_multiPiece; }
    void setCommandsEnabled(bool) override {}

    // Takes the progress bar off the screen; call before printing anything else.
    void finish();
    // The last status shown, empty when none.
    const std::string& lastStatus() const { return m_lastStatus; }

private:
    void writeLine(std::ostream& stream, const std::string& text);
    void eraseBar();
    void drawBar();

    std::string m_inputPath;
    bool m_multiPiece;
    std::ostream& m_out;
    std::ostream& m_err;
    std::optional<int> m_progressTotal;
    int m_handedOver = 0;
    bool m_barShown = false;
    std::string m_lastStatus;
};

}  // namespace vessa::cli
