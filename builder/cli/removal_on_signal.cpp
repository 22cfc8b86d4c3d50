// SPDX-License-Identifier: MIT
#include "removal_on_signal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vessa::cli {

namespace {

// What the handler reads: lock-free atomics, set before the handler is
// installed and cleared after it is taken away.
std::atomic<int> g_folderFd{-1};
std::atomic<const char*> g_folder{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Unlinks every entry of the folder open at `fd`, and every empty folder in
// it. Removing entries while reading may hide some from the same reading, so
// the folder is read again from its start until a reading removes nothing.
// Safe in a signal handler: system calls only, on a buffer of its own.
void removeEntries(int fd)
{
    alignas(struct dirent64) static char buffer[8192];
    for (int reading = 0; reading < 16; ++reading) {
        if (::lseek(fd, 0, SEEK_SET) != 0) return;
        bool removed = false;
        for (;;) {
            const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (isDotOrDotDot(entry->d_name)) continue;
                if (::unlinkat(fd, entry->d_name, 0) == 0 ||
                    ::unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0)
                    removed = true;
            }
        }
        if (!removed) return;
    }
}

void removeFolderAndEnd(int signal)
{
    const int fd = g_folderFd.load();
    const char* folder = g_folder.load();
    if (fd >= 0) removeEntries(fd);
    if (folder != nullptr) ::rmdir(folder);
    // Ended by the signal itself, so that whoever waits for the program sees it.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

sigset_t exitSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : FolderRemovalOnSignal::kSignals) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

tables::Result<std::unique_ptr<FolderRemovalOnSignal>> FolderRemovalOnSignal::arm(
    const std::string& folder)
{
    if (g_folderFd.load() >= 0)
        return tables::Status::unsupported(folder +
                                           ": another folder is already removed on "
                                           "signals");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return tables::Status::ioError(folder +
                                       ": cannot open the folder: " + std::strerror(errno));
    std::unique_ptr<FolderRemovalOnSignal> removal(new FolderRemovalOnSignal(fd, folder));
    g_folder.store(removal->m_folder.c_str());
    g_folderFd.store(fd);
    const tables::Status installed = removal->install();
    if (!installed.isOk()) return installed;  // the destructor puts back what was installed
    return removal;
}

tables::Status FolderRemovalOnSignal::install()
{
    struct sigaction action {};
    action.sa_handler = removeFolderAndEnd;
    action.sa_mask = exitSignals();  // one removal at a time
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (::sigaction(kSignals[i], nullptr, &m_previous[i]) != 0)
            return tables::Status::ioError(std::string("cannot read a signal's action: ") +
                                           std::strerror(errno));
        if (m_previous[i].sa_handler == SIG_IGN) continue;
        if (::sigaction(kSignals[i], &action, nullptr) != 0)
            return tables::Status::ioError(std::string("cannot catch a signal: ") +
                                           std::strerror(errno));
        m_installed[i] = true;
    }
    return tables::Status::ok();
}

FolderRemovalOnSignal::~FolderRemovalOnSignal()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (m_installed[i]) ::sigaction(kSignals[i], &m_previous[i], nullptr);
    g_folderFd.store(-1);
    g_folder.store(nullptr);
    ::close(m_folderFd);
}

ExitSignalsHeld::ExitSignalsHeld()
{
    const sigset_t signals = exitSignals();
    ::sigprocmask(SIG_BLOCK, &signals, &m_before);
}

ExitSignalsHeld::~ExitSignalsHeld()
{
    ::sigprocmask(SIG_SETMASK, &m_before, nullptr);
}

}  // namespace vessa::cli
