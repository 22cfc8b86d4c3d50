// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <streambuf>

namespace vessa::cli {

// Text for a terminal with its control characters shown, not obeyed: a byte
// below 0x20 other than newline and tab, and DEL (0x7F), is written as "\x"
// and two lower-case hex digits ("\x1b" for ESC), so that a file or folder
// named with escape sequences cannot move the cursor, recolour the screen or
// retitle the window of the user who lists it. Every other byte passes as it
// is, UTF-8 included. Writes straight through to `target`, keeping no bytes
// of its own, so that text written to `target` directly stays in order.
class ControlEscapingBuffer : public std::streambuf {
public:
    explicit ControlEscapingBuffer(std::streambuf* target) : m_target(target) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::streambuf* m_target;
};

// Puts a ControlEscapingBuffer in front of `stream`'s own buffer for as long
// as it lives, or until release().
class EscapedOutput {
public:
    explicit EscapedOutput(std::ostream& stream);
    ~EscapedOutput();
    EscapedOutput(const EscapedOutput&) = delete;
    EscapedOutput& operator=(const EscapedOutput&) = delete;

    // The stream writes its bytes as they are again.
    void release();

private:
    std::ostream& m_stream;
    std::streambuf* m_original;
    ControlEscapingBuffer m_escaping;
    bool m_installed = true;
};

}  // namespace vessa::cli
