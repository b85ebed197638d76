// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/ConsoleProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/MarketSimProcess.h"

namespace sorvane::test {

// When SORVANE_CHECK is unset nothing is started: m_pid stays -1, Started() is false and Wait
// returns a ConsoleRun with status -1.
ConsoleProcess::ConsoleProcess(std::string dir, std::vector<std::string> args, int pauseMs)
    : m_outPath(dir + "console.out"), m_errPath(dir + "console.err") {
    const char* exe = std::getenv("SORVANE_CHECK");
    if (exe == nullptr) return;
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string pause = std::to_string(pauseMs);
    // Emptied here, so that no reader sees the last run's output as this one's.
    WriteFile(m_outPath, "");
    WriteFile(m_errPath, "");
    // The parent gets the child's pid, or -1 if fork fails, and returns; only the child goes on.
    m_pid = ::fork();
    if (m_pid != 0) return;
    const int out = ::open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    // Exit status 126 tells an unopenable file apart from 127, the status after a failed execv.
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("SORVANE_CHECK_PAUSE_MS", pause.c_str(), 1);
    // execv takes a null-terminated array of mutable pointers, so the child points into its own
    // copies of the argv strings.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    ::_exit(127);
}

// Killing and then reaping means no child outlives the object or is left unreaped.
ConsoleProcess::~ConsoleProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

std::string ConsoleProcess::ErrSoFar() const { return ReadFile(m_errPath); }

void ConsoleProcess::Signal(int signal) const {
    if (m_pid > 0) ::kill(m_pid, signal);
}

ConsoleRun ConsoleProcess::Wait(int limitSeconds) {
    ConsoleRun run;
    if (m_pid <= 0) return run;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    // Polls every 10 ms without blocking; past the limit the child is killed and reaped, so the
    // status then reports SIGKILL.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Cleared so that the destructor and a second Wait leave the reaped pid alone.
    m_pid = -1;
    // A child ended by SIGINT, signal 2, yields 128 + 2 = 130.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(m_outPath);
    run.err = ReadFile(m_errPath);
    return run;
}

ConsoleRun RunConsole(const std::string& dir, const std::vector<std::string>& args, int pauseMs) {
    ConsoleProcess process(dir, args, pauseMs);
    return process.Wait();
}

}  // namespace sorvane::test
