// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "batch/front_end.h"

namespace vessa::fuzz {

// A front end with no window: it hands over one path, confirms every message
// at once and shows nothing, so a conversion runs as fast as it can.
class QuietFrontEnd : public FrontEnd {
public:
    explicit QuietFrontEnd(std::string path) : m_path(std::move(path)) {}

    std::string inputPath() override { return m_path; }
    void setInputPath(const std::string& path) override { m_path = path; }
    void ShowStatus(const std::string&) override {}
    void showMessage(const std::string&) override { ++messages; }
    bool multiPieceChosen() override { return false; }
    void setCommandsEnabled(bool) override {}

    int messages = 0;

private:
    std::string m_path;
};

}  // namespace vessa::fuzz
