// SPDX-License-Identifier: MIT
#include "rates/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

    // The next CR and the next LF are each found by the library's fast
    // search, and found again only once a line has passed them.
    const auto next = [&text](char c, size_t from) {
        const size_t at = text.find(c, from);
        return at == std::string_view::npos ? text.size() : at;
    };
    size_t start = 0;
    size_t cr = next('\r', 0);
    size_t lf = next('\n', 0);
    while (start < text.size()) {
        if (cr < start) cr = next('\r', start);
        if (lf < start) lf = next('\n', start);
        const size_t brk = std::min(cr, lf);
        if (brk == text.size()) {
            lines.add(text.substr(start));
            break;
        }
        lines.add(text.substr(start, brk - start));
        start = brk + 1;
        if (text[brk] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void loadTextLines(const std::string& path, StringList& lines, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RunError(messages::cannotOpenFile(path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // Read in pieces up to the first NUL, which ends the text: what lies
    // beyond it is never read, so a file costs memory for its text alone.
    text.clear();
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
