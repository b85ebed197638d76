// SPDX-License-Identifier: GPL-3.0-or-later
// Everything sorvane-check prints, from any thread, one line at a time. Texts are UTF-8
// here; GBK is converted by the callers at the edge. On a terminal a progress line may
// stand at the bottom of standard error: every other line clears it first and draws it
// again after.
#pragma once

#include <mutex>
#include <string>

namespace sorvane::console {

class ConsoleOutput {
public:
    ConsoleOutput(bool quiet, bool json);

    bool Json() const { return m_json; }
    // Standard error is a terminal: progress is drawn, not listed.
    bool Terminal() const { return m_terminal; }
    int Columns() const;

    void Error(const std::string& line);     // standard error, always
    void Info(const std::string& line);      // standard error, unless quiet
    void Data(const std::string& line);      // standard output (the JSON lines)
    void Summary(const std::string& line);   // standard output; standard error with --json
    void Progress(const std::string& line);  // the terminal's progress line; empty clears it

private:
    void WriteLocked(int fd, const std::string& line);

    const bool m_quiet;
    const bool m_json;
    const bool m_terminal;
    std::mutex m_mutex;
    std::string m_progress;  // guarded by m_mutex
};

// `utf8` with every control character (C0, DEL, C1) made a space, so that text from a page or
// a file can neither move the cursor, colour the terminal nor start a line of its own; with
// `keepLineBreaks` a line feed stays.
std::string Printable(const std::string& utf8, bool keepLineBreaks = false);

// Columns that `utf8` takes on a terminal (East Asian wide characters take two).
int DisplayWidth(const std::string& utf8);
// `utf8` cut to at most `columns`, never inside a character.
std::string CutToWidth(const std::string& utf8, int columns);

}  // namespace sorvane::console
