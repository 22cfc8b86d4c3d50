// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>
#include <iterator>
#include <memory>
#include <string>

#include "tables/status.h"

namespace vessa::cli {

// While it lives, a signal that ends the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE) first removes a folder with the files in it, then ends
// the program as that signal would have, so that the shell still sees it
// (130, 143, 129, ...). The handler does only what a signal handler may: it
// reads the folder's entries through a descriptor opened beforehand
// (getdents64), unlinks them (empty folders in it too, nothing deeper),
// removes the folder, puts back the signal's default action and raises it
// again. A signal the program was started with ignored stays ignored. One
// folder at a time.
class FolderRemovalOnSignal {
public:
    // `folder`: an absolute path.
    static tables::Result<std::unique_ptr<FolderRemovalOnSignal>> arm(const std::string& folder);
    // Puts back the actions the signals had before.
    ~FolderRemovalOnSignal();
    FolderRemovalOnSignal(const FolderRemovalOnSignal&) = delete;
    FolderRemovalOnSignal& operator=(const FolderRemovalOnSignal&) = delete;

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

private:
    FolderRemovalOnSignal(int folderFd, std::string folder)
        : m_folderFd(folderFd), m_folder(std::move(folder))
    {
    }
    tables::Status install();

    int m_folderFd;
    std::string m_folder;
    struct sigaction m_previous[std::size(kSignals)] = {};
    bool m_installed[std::size(kSignals)] = {};
};

// Holds the signals that FolderRemovalOnSignal catches for as long as it
// lives, so that none comes between making a folder and arming its removal;
// one that came meanwhile arrives when it goes.
class ExitSignalsHeld {
public:
    ExitSignalsHeld();
    ~ExitSignalsHeld();
    ExitSignalsHeld(const ExitSignalsHeld&) = delete;
    ExitSignalsHeld& operator=(const ExitSignalsHeld&) = delete;

private:
    sigset_t m_before;
};

}  // namespace vessa::cli
