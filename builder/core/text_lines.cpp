// SPDX-License-Identifier: MIT
#include "core/text_lines.h"

#include <cstdio>
#include <memory>

#include "core/messages.h"
#include "core/run_error.h"

namespace vessa {

// CR, LF and CR LF all end a line: "a\r\n\nb" gives "a", "" and "b". A break at the very end adds
// no empty line after it.
void splitTextLines(std::string_view text, StringList& lines)
{
    lines.clear();
    const size_t nul = text.find('\0');
    // Text from the first NUL on is dropped.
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
        // The LF of a CR LF pair is skipped here, or it would end a second, empty line.
        if (text[brk] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void loadTextLines(const std::string& path, StringList& lines)
{
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw RunError(messages::cannotOpenFile(path));

    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
    // A zero from fread means end of file or an error; throwing here leaves `lines` as it was.
    if (std::ferror(file.get())) throw RunError(messages::cannotOpenFile(path));

    splitTextLines(text, lines);
}

}  // namespace vessa
