// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/ConsoleOutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace sorvane::console {
namespace {

// Writes the whole buffer, resuming after partial writes and retrying when a signal interrupts the
// call. It stops quietly when write fails or returns 0, so output to a closed pipe is lost without
// an error.
void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed pipe: nothing more to say there
        done += static_cast<std::size_t>(n);
    }
}

// The code point starting at `i` and its length; a broken byte counts as one column.
unsigned Decode(const std::string& s, std::size_t i, std::size_t& length) {
    // The lead byte alone sets the length: E6 gives 3, C3 gives 2, and a stray continuation byte
    // such as 0x80 gives 1. A sequence cut off by the end of the string is taken one byte at a
    // time.
    const auto b = static_cast<unsigned char>(s[i]);
    length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + length > s.size()) length = 1;
    if (length == 1) return b;
    // The mask keeps the lead byte's payload bits: for a length of 3 it is 0x3F >> 2 = 0x0F. Each
    // continuation byte then adds 6 bits.
    unsigned cp = b & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Code points in the listed East Asian wide ranges (Hangul, CJK, full-width forms, the
// supplementary ideographs) count as 2 columns. Everything else counts as 1, including combining
// marks and emoji outside these ranges.
int Columns(unsigned cp) {
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

// The string can only shrink: each two-byte C1 character becomes one space.
std::string Printable(const std::string& utf8, bool keepLineBreaks) {
    std::string out = utf8;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == '\n' && keepLineBreaks) continue;
        // A tab also becomes a space; only '\n' survives, and only with keepLineBreaks.
        if (b < 0x20 || b == 0x7F) {
            out[i] = ' ';
        } else if (b == 0xC2 && i + 1 < out.size() &&
                   static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
            // U+0080..U+009F: some terminals take U+009B as the start of a command.
            out.replace(i, 2, " ");
        }
    }
    return out;
}

// "ab检" gives 1 + 1 + 2 = 4.
int DisplayWidth(const std::string& utf8) {
    int width = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < utf8.size(); i += length) width += Columns(Decode(utf8, i, length));
    return width;
}

// With 3 columns, "ab检" stops before 检, because 2 + 2 > 3, and gives "ab". A wide character is
// never split.
std::string CutToWidth(const std::string& utf8, int columns) {
    int width = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < utf8.size(); i += length) {
        const int w = Columns(Decode(utf8, i, length));
        if (width + w > columns) return utf8.substr(0, i);
        width += w;
    }
    return utf8;
}

// Whether standard error is a terminal is checked once here; Terminal and Progress rely on this
// value.
ConsoleOutput::ConsoleOutput(bool quiet, bool json)
    : m_quiet(quiet), m_json(json), m_terminal(::isatty(STDERR_FILENO) == 1) {}

// The width is read anew on each call, so a resized window is followed. It falls back to 80 when
// standard error is not a terminal or reports 0.
int ConsoleOutput::Columns() const {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Only the line breaks of what it is given survive: every other control character on the
// terminal is the console's own.
void ConsoleOutput::WriteLocked(int fd, const std::string& line) {
    // A line written while a progress line is drawn must first return the cursor and clear it, or
    // the two would mix on one row. The progress line is redrawn on standard error even when the
    // line itself went to standard output.
    const bool redraw = !m_progress.empty();
    if (redraw) WriteAll(STDERR_FILENO, "\r\x1b[K");
    WriteAll(fd, Printable(line, true) + "\n");
    if (redraw) WriteAll(STDERR_FILENO, m_progress);
}

void ConsoleOutput::Error(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteLocked(STDERR_FILENO, line);
}

void ConsoleOutput::Info(const std::string& line) {
    if (m_quiet) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteLocked(STDERR_FILENO, line);
}

// JSON lines do not clear the progress line, since it sits on standard error and they go to
// standard output.
void ConsoleOutput::Data(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteAll(STDOUT_FILENO, Printable(line, true) + "\n");
}

// With --json, standard output carries nothing but JSON lines, so the summary moves to standard
// error.
void ConsoleOutput::Summary(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteLocked(m_json ? STDERR_FILENO : STDOUT_FILENO, line);
}

// The line is kept so later lines can redraw it. An empty line clears the row and leaves
// m_progress empty, so no redraw follows.
void ConsoleOutput::Progress(const std::string& line) {
    if (!m_terminal || m_quiet) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = Printable(line);
    WriteAll(STDERR_FILENO, "\r\x1b[K" + m_progress);
}

}  // namespace sorvane::console
