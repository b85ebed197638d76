// SPDX-License-Identifier: GPL-3.0-or-later
// The --alert-command: run once through /bin/sh -c with a JSON object on its standard input.
// Its standard output goes to our standard error, so that --json output stays clean. A
// command that hangs is killed after kTimeout.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace sorvane::console {

class AlertCommand {
public:
    static constexpr std::chrono::seconds kTimeout{60};

    explicit AlertCommand(std::string command) : m_command(std::move(command)) {}

    // Whether the command's first word names something the shell can run (a program on
    // PATH or a builtin). A command that starts with shell syntax is taken as it is.
    bool Exists() const;
    // False with `error` (UTF-8) when it could not start, failed, or ran too long. Once
    // `stop` is set, a command still running is killed.
    bool Run(const std::string& input, std::string& error,
             const std::atomic<bool>* stop = nullptr) const;

private:
    std::string m_command;
};

}  // namespace sorvane::console
