// SPDX-License-Identifier: GPL-3.0-or-later
// Runs sorvane-check ($SORVANE_CHECK, set by CTest) as a process of its own, with its output
// caught in files, for the console tests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvane::test {

struct ConsoleRun {
    int status = -1;  // exit status; 128 + N when killed by signal N
    std::string out;  // standard output
    std::string err;  // standard error
};

class ConsoleProcess {
public:
    // `dir` holds the output files. SORVANE_CHECK_PAUSE_MS is set to `pauseMs`.
    ConsoleProcess(std::string dir, std::vector<std::string> args, int pauseMs = 0);
    ~ConsoleProcess();  // kills a process still running
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Standard error so far.
    std::string ErrSoFar() const;
    void Signal(int signal) const;
    // Waits for the end (at most `limitSeconds`, then kills it).
    ConsoleRun Wait(int limitSeconds = 120);

private:
    std::string m_outPath;
    std::string m_errPath;
    pid_t m_pid = -1;
};

// Runs it to its end.
ConsoleRun RunConsole(const std::string& dir, const std::vector<std::string>& args,
                      int pauseMs = 0);

}  // namespace sorvane::test
