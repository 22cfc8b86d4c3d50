// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/front_end.h"

namespace vessa::testing {

// A front end that records what the core asked of it. Messages are confirmed at
// once; everything shown is kept in order in `events` for order checks.
class FakeFrontEnd : public FrontEnd {
public:
    std::string input;
    bool multiPiece = false;
    bool commandsEnabled = true;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    std::vector<std::string> events;      // "status: ..." / "message: ..." / "commands: on|off"
    std::vector<std::string> handedOver;  // every path a run put into the input box
    int inputReads = 0;
    // Runs inside ShowStatus, as a window handles its waiting events there.
    std::function<void()> onStatus;

    std::string inputPath() override
    {
        ++inputReads;
        return input;
    }
    void setInputPath(const std::string& path) override
    {
        input = path;
        handedOver.push_back(path);
    }
    void ShowStatus(const std::string& text) override
    {
        statuses.push_back(text);
        events.push_back("status: " + text);
        if (onStatus) onStatus();
    }
    void showMessage(const std::string& text) override
    {
        messages.push_back(text);
        events.push_back("message: " + text);
    }
    bool multiPieceChosen() override { return multiPiece; }
    void setCommandsEnabled(bool enabled) override
    {
        commandsEnabled = enabled;
        events.push_back(enabled ? "commands: on" : "commands: off");
    }
};

}  // namespace vessa::testing
