// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/UserManager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>

extern char** environ;

namespace sorvane {
namespace {

// A manager that does not answer must not hold the window for long.
constexpr std::chrono::seconds kTimeout{20};

// Function-local statics are built on first use, so no static initialisation order matters.
std::mutex& RunnerLock() {
    static std::mutex lock;
    return lock;
}

UserManager::Runner& RunnerSlot() {
    static UserManager::Runner runner;
    return runner;
}

// The pipe's two ends, closed with the holder.
class Pipe {
public:
    Pipe() {
        // O_CLOEXEC keeps both ends out of other programs this process starts. A failure leaves
        // both ends at -1, and ok() reports it.
        if (::pipe2(m_fd, O_CLOEXEC) != 0) m_fd[0] = m_fd[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return m_fd[0] >= 0; }
    int Read() const { return m_fd[0]; }
    int Write() const { return m_fd[1]; }
    void CloseRead() { Close(m_fd[0]); }
    void CloseWrite() { Close(m_fd[1]); }

private:
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int m_fd[2];
};

int RunSystemctl(const std::vector<std::string>& args, std::string& output) {
    Pipe pipe;
    if (!pipe.ok()) return -1;
    std::vector<std::string> words = {"systemctl", "--user", "--no-pager"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // systemctl reads /dev/null, so it can never wait for input from a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // stdout and stderr share the pipe, so `output` holds systemctl's error text as well as its
    // answer.
    posix_spawn_file_actions_adddup2(&actions, pipe.Write(), 1);
    posix_spawn_file_actions_adddup2(&actions, pipe.Write(), 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    // The parent's write end must close, or the read would never see end-of-file and would wait
    // out the full timeout.
    pipe.CloseWrite();

    const auto until = std::chrono::steady_clock::now() + kTimeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{pipe.Read(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // When poll times out, the loop recomputes the time left, which then ends the loop as
        // timed out.
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(pipe.Read(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buf, static_cast<std::size_t>(n));
    }
    // After the kill, waitpid still reaps the child, so no zombie is left.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return -1;
    // A child ended by a signal, a spawn failure and a timeout all give -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

void UserManager::SetRunner(Runner runner) {
    std::lock_guard<std::mutex> lock(RunnerLock());
    RunnerSlot() = std::move(runner);
}

int UserManager::Run(const std::vector<std::string>& args, std::string& output) {
    Runner runner;
    {
        std::lock_guard<std::mutex> lock(RunnerLock());
        // The runner is copied under the lock and called outside it. A slow runner thus never
        // blocks SetRunner, and a concurrent SetRunner cannot change it mid-call.
        runner = RunnerSlot();
    }
    // The output is cleared on every call, so after a sequence of calls it holds only the last
    // call's output.
    output.clear();
    return runner ? runner(args, output) : RunSystemctl(args, output);
}

bool UserManager::Running() {
    std::string output;
    Run({"is-system-running"}, output);  // not 0 when degraded, which still runs units
    // Only the first line is compared; with no systemctl or no manager, the output is empty and
    // the result is false.
    const std::string state = output.substr(0, output.find('\n'));
    return state == "running" || state == "degraded" || state == "starting" ||
           state == "initializing";
}

bool UserManager::Enable(const std::string& timer, std::string& error) {
    std::string output;
    // The reload comes first, so the manager sees the unit files just written, and enable runs
    // only if the reload succeeded. `error` then holds the output of the call that failed.
    if (Run({"daemon-reload"}, output) != 0 || Run({"enable", "--now", timer}, output) != 0) {
        error = Trimmed(output);
        return false;
    }
    return true;
}

bool UserManager::Disable(const std::string& timer, std::string& error) {
    std::string output;
    // A timer that was never enabled, or whose file is already gone, is as good as disabled.
    Run({"disable", "--now", timer}, output);
    // The reload after disable makes the manager drop units whose files were removed.
    if (Run({"daemon-reload"}, output) != 0) {
        error = Trimmed(output);
        return false;
    }
    return true;
}

}  // namespace sorvane
