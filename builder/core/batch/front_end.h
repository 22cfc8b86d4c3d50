// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa {

// What the builder's core needs from the program that drives it: the window,
// the command-line tool or a test. The core never touches widgets itself.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The current text of the input box. Read anew at every step that needs the path.
    virtual std::string inputPath() = 0;
    // A run hands each rate file over by putting its full path into the input box.
    virtual void setInputPath(const std::string& path) = 0;

    // The one status channel: sets the status line and lets the front end catch up
    // (repaint, handle waiting events) before it returns.
    virtual void ShowStatus(const std::string& text) = 0;
    // A modal message with an OK button; returns when the user has confirmed it.
    virtual void showMessage(const std::string& text) = 0;

    // Whether "Multi Piece" is chosen, read when the batch run reaches the pass.
    virtual bool multiPieceChosen() = 0;
    // The command buttons are disabled while a run works and enabled again after.
    virtual void setCommandsEnabled(bool enabled) = 0;
};

}  // namespace vessa
