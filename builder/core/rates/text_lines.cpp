// SPDX-License-Identifier: MIT
#include "rates/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/messages.h"
#include "common/run_error.h"

namespace vessa {

void splitTextLines(std::string_view text, StringList& lines)
{
    lines.clear();
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);

    size_t start = 0;
    while (start < text.size()) {
        // A plain scan: find_first_of would look each character up in the set.
        size_t brk = start;
        while (brk < text.size() && text[brk] != '\r' && text[brk] != '\n') ++brk;
        if (brk == text.size()) {
            lines.add(text.substr(start));
            break;
        }
        lines.add(text.substr(start, brk - start));
        start = brk + 1;
        if (text[brk] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void loadTextLines(const std::string& path, StringList& lines)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RunError(messages::cannotOpenFile(path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // Read in pieces up to the first NUL, which ends the text: what lies
    // beyond it is never read, so a file costs memory for its text alone.
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw RunError(messages::cannotOpenFile(path));
        if (got == 0) break;
        const void* nul = std::memchr(buffer, '\0', size_t(got));
        if (nul != nullptr) {
            text.append(buffer, size_t(static_cast<const char*>(nul) - buffer));
            break;
        }
        text.append(buffer, size_t(got));
    }
    splitTextLines(text, lines);
}

}  // namespace vessa
