// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/AlertCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

// Passed to posix_spawn so that the child inherits this process's environment unchanged.
extern char** environ;

namespace sorvane::console {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one file descriptor and closes it on destruction; Close may be called early, and calling it
// again does nothing because the descriptor is reset to -1.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The child runs as a program started from a shell would: no blocked signals (ours are
// blocked for the signal thread) and SIGPIPE at its default (we ignore it).
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // A group of its own, so that a command that hangs goes with all it started.
        posix_spawnattr_setpgroup(&attr, 0);
        // These flags make the mask, default-signal and process-group settings above take effect;
        // without them posix_spawn ignores those attributes.
        posix_spawnattr_setflags(
            &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
};

// Always runs /bin/sh, with argv[0] as the first element, so callers pass "sh" first. The pointer
// array borrows from argv, which must outlive the call. Returns posix_spawn's error number, or 0
// on success.
int Spawn(SpawnSetup& setup, const std::vector<std::string>& argv, pid_t& pid) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return posix_spawn(&pid, "/bin/sh", &setup.actions, &setup.attr, args.data(), environ);
}

// A null stop pointer means that nothing can stop the wait.
bool Set(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// The child's exit status; -1 when it ran past `until` or `stop` was set (it is then killed).
int WaitFor(pid_t pid, Clock::time_point until, const std::atomic<bool>* stop = nullptr) {
    // Polls every 10 ms with WNOHANG instead of blocking, so the deadline and the stop flag are
    // both seen; EINTR just retries.
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return 0;
        // Killing -pid reaches the whole process group set up by SpawnSetup, and the blocking
        // waitpid then reaps the child so that no zombie remains.
        if (Clock::now() >= until || Set(stop)) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Example: "  ls -l | wc" gives "ls" and "foo;bar" gives "foo"; a blank command gives an empty
// string, which Exists treats as not found.
std::string FirstWord(const std::string& command) {
    const std::size_t begin = command.find_first_not_of(" \t\n");
    if (begin == std::string::npos) return {};
    const std::size_t end = command.find_first_of(" \t\n;|&<>", begin);
    return command.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

bool AlertCommand::Exists() const {
    const std::string word = FirstWord(m_command);
    if (word.empty()) return false;
    // Quotes, variables, assignments, subshells: only the shell can tell.
    if (word.find_first_of("\"'$`=(){}\\!") != std::string::npos) return true;
    SpawnSetup setup;
    // Standard output and standard input both go to /dev/null, so the lookup prints nothing and
    // cannot wait on our input.
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // The word is passed as $1 rather than pasted into the script, so the shell never reinterprets
    // its characters; command -v succeeds for programs on PATH and for builtins.
    if (Spawn(setup, {"sh", "-c", "command -v -- \"$1\"", "sh", word}, pid) != 0) return false;
    const int status = WaitFor(pid, Clock::now() + std::chrono::seconds(10));
    // A timeout (-1) or any nonzero exit means the word was not found.
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool AlertCommand::Run(const std::string& input, std::string& error,
                       const std::atomic<bool>* stop) const {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child, except where dup2 puts the read end on
    // descriptor 0; that copy does not carry close-on-exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, readEnd.get(), 0);
    // Descriptor 2 is duplicated onto 1, so the command's standard output joins our standard
    // error.
    posix_spawn_file_actions_adddup2(&setup.actions, 2, 1);
    pid_t pid = -1;
    const int rc = Spawn(setup, {"sh", "-c", m_command}, pid);
    // The parent's copy of the read end is closed at once, so writes fail instead of blocking once
    // the child has exited.
    readEnd.Close();
    if (rc != 0) {
        error = std::string("/bin/sh: ") + std::strerror(rc);
        return false;
    }
    // One deadline covers both feeding the input and waiting for the exit, so the two together
    // stay within kTimeout.
    const Clock::time_point until = Clock::now() + kTimeout;
    // Fed without blocking: a command that never reads its input must not hang us.
    ::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK);
    std::size_t done = 0;
    while (done < input.size() && Clock::now() < until && !Set(stop)) {
        pollfd p{writeEnd.get(), POLLOUT, 0};
        // A 20 ms poll that times out loops back so the deadline and the stop flag are checked
        // again.
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::write(writeEnd.get(), input.data() + done, input.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno != EAGAIN && errno != EINTR) {
            break;  // it closed its input: what it read is its business
        }
    }
    // Closing the pipe gives the command end of input; a command that reads until end of file
    // would otherwise never finish.
    writeEnd.Close();
    const int status = WaitFor(pid, until, stop);
    if (status < 0) {
        // When the stop flag is set and the deadline has also passed, the stop message is the one
        // reported.
        error = Set(stop) ? std::string("程序退出，已终止")
                          : "运行超过 " + std::to_string(kTimeout.count()) + " 秒，已终止";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // A normal exit reports its status code; a command ended by a signal reports that signal's
    // name through strsignal.
    if (WIFEXITED(status))
        error = "退出状态 " + std::to_string(WEXITSTATUS(status));
    else
        error = std::string("被信号终止：") + strsignal(WTERMSIG(status));
    return false;
}

}  // namespace sorvane::console
