// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MarketSimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sorvane::test {

// Every early return leaves `port_` at 0, so `ok()` is false, e.g. when MARKET_SIM is unset or
// empty.
MarketSimProcess::MarketSimProcess(std::vector<std::string> args, std::string stderrPath) {
    const char* exe = std::getenv("MARKET_SIM");
    if (exe == nullptr || *exe == '\0') return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // Port 0 lets the simulator take a free port, which it reports as its first line on standard
    // output.
    std::vector<std::string> argv_s = {exe, "--port", "0"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, standard output becomes the pipe; both pipe ends are closed so that only
        // the child's stdout holds the write end.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (!stderrPath.empty()) {
            const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Exit 126 when the stderr file cannot be opened; the parent then reads end of file
            // and `port_` stays 0.
            if (err < 0) _exit(126);
            dup2(err, STDERR_FILENO);
            close(err);
        }
        std::vector<char*> argv;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe, argv.data());
        // Reached only when `execv` fails.
        _exit(127);
    }
    // The parent drops its write end, so `read` returns 0 once the child has exited or closed its
    // stdout.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The first line is "listening on 127.0.0.1:PORT"; give it ten seconds.
    std::string line;
    pollfd pfd{fds[0], POLLIN, 0};
    // The ten seconds restart with each chunk that arrives; the loop ends at a newline, a silent
    // wait, end of file or a read error.
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buf[256];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
    // A child that never reported a port is ended and reaped here.
    if (port_ <= 0) Stop();
}

MarketSimProcess::~MarketSimProcess() { Stop(); }

std::string MarketSimProcess::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void MarketSimProcess::UseAsProxy() const {
    setenv("http_proxy", url().c_str(), 1);
    // https goes through the same port, as a CONNECT tunnel.
    setenv("https_proxy", url().c_str(), 1);
    // Both spellings are cleared so that no exclusion list lets loopback requests bypass the
    // proxy.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
}

bool MarketSimProcess::Stop() {
    // Not started, fork failed or already stopped: there is nothing to end, so repeated calls
    // return true.
    if (pid_ <= 0) return true;
    kill(pid_, SIGTERM);
    // A simulator that ignores the signal must not hang the test run: give it five
    // seconds, then kill it. Its own tests check that SIGTERM alone ends it.
    int status = 0;
    // 500 checks of 10 ms each make the five seconds.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    // The blocking wait reaps the killed child so it does not linger as a zombie.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return false;
}

TempDir::TempDir() {
    // `mkdtemp` fills in the XXXXXX in place; on failure `path_` stays empty.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl + "/";
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> CatalogArgs(const TempDir& dir, const std::string& json) {
    const std::string path = dir.path() + "catalog.json";
    // The result of WriteFile is not checked here.
    WriteFile(path, json);
    return {"--catalog", path};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace sorvane::test
