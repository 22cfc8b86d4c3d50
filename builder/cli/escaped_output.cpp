// SPDX-License-Identifier: MIT
#include "escaped_output.h"

namespace vessa::cli {

namespace {

// Turns control characters into visible escapes on their way from a stream to its real buffer.
// EscapedOutput puts the filter in place of the stream's buffer and restores that buffer on
// release; single characters arrive through overflow, blocks through xsputn, and both go through
// the same loop. Bytes are compared unsigned, since a signed char would make UTF-8 bytes negative
// and so escape them.
bool isShownAsIs(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte != 0x7F) || c == '\n' || c == '\t';
}

}  // namespace

ControlEscapingBuffer::int_type ControlEscapingBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ControlEscapingBuffer::xsputn(const char* text, std::streamsize count)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::streamsize done = 0;
    while (done < count) {
        std::streamsize run = 0;
        while (done + run < count && isShownAsIs(text[done + run])) ++run;
        if (run > 0) {
            const std::streamsize written = m_target->sputn(text + done, run);
            done += written;
            // The result counts characters taken from `text`, not bytes sent, so an escape of four
            // bytes adds one.
            if (written < run) return done;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[done]);
        // For ESC, 0x1b, the high half is 1 and the low half 11, which gives "\x1b".
        const char escaped[] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
        if (m_target->sputn(escaped, sizeof escaped) != std::streamsize(sizeof escaped))
            return done;
        ++done;
    }
    return done;
}

int ControlEscapingBuffer::sync()
{
    return m_target->pubsync();
}

EscapedOutput::EscapedOutput(std::ostream& stream)
    : m_stream(stream), m_original(stream.rdbuf()), m_escaping(m_original)
{
    m_stream.rdbuf(&m_escaping);
}

EscapedOutput::~EscapedOutput()
{
    release();
}

void EscapedOutput::release()
{
    // Lets the destructor run after an explicit release() without setting the buffer a second
    // time.
    if (!m_installed) return;
    m_stream.flush();
    m_stream.rdbuf(m_original);
    m_installed = false;
}

}  // namespace vessa::cli
