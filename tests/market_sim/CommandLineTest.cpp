// market-sim as a process: start-up line, request forms, log, errors, shutdown.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "SimClient.h"

using namespace sorvane::test;

namespace {

// Runs market-sim with `args` to its end; returns its exit code and what it printed.
int RunToEnd(const std::string& args, std::string& output) {
    const std::string command = std::string(std::getenv("MARKET_SIM")) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buf[512];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts market-sim, waits for its first line, sends `signal` at once and waits up to
// `patience` for it to end. Returns its exit code; -1 when it did not end (it is killed).
int StartThenSignal(int signal, std::chrono::seconds patience) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    const char* exe = std::getenv("MARKET_SIM");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(exe, exe, "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
    }
    kill(pid, signal);
    close(fds[0]);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

}  // namespace

TEST(MarketSimProcessTest, EndsCleanlyOnASignalRightAfterStartUp) {
    // A signal that comes before the server loop runs must end it all the same.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(StartThenSignal(i % 2 == 0 ? SIGTERM : SIGINT, std::chrono::seconds(20)), 0)
            << "run " << i;
    }
}

TEST(MarketSimProcessTest, AnswersTheSamePageInProxyAndOriginForm) {
    MarketSimProcess sim;
    ASSERT_TRUE(sim.ok());
    SimRequest request{.host = "item.market.test", .pathAndQuery = "/item.htm?id=520184730001"};
    const SimResponse proxy = Fetch(sim, request);
    request.proxyForm = false;
    const SimResponse origin = Fetch(sim, request);
    EXPECT_EQ(proxy.status, 200);
    EXPECT_EQ(origin.status, 200);
    EXPECT_EQ(proxy.Header("Content-Type"), "text/html; charset=GBK");
    EXPECT_NE(proxy.body.find("520184730001"), std::string::npos);
    EXPECT_EQ(proxy.body, origin.body);

    // A Host header with a port, and upper-case letters, still names the host.
    request.host = "ITEM.market.test:80";
    EXPECT_EQ(Fetch(sim, request).body, proxy.body);
}

TEST(MarketSimProcessTest, UnknownHostIsABadGateway) {
    MarketSimProcess sim;
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(Fetch(sim, {.host = "www.elsewhere.test", .pathAndQuery = "/"}).status, 502);
    EXPECT_EQ(Fetch(sim, {.host = "127.0.0.1", .pathAndQuery = "/", .proxyForm = false}).status,
              502);
}

TEST(MarketSimProcessTest, LogsOneTabSeparatedLinePerRequest) {
    TempDir dir;
    const std::string logPath = dir.path() + "requests.log";
    MarketSimProcess sim({"--log", logPath});
    ASSERT_TRUE(sim.ok());
    Fetch(sim,
          {.host = "s.market.test",
           .pathAndQuery = "/search?q=abc&s=40",
           .headers = {"Referer: http://browse.market.test/browse/ad_search.htm",
                       "Cookie: a=1; b=2", "User-Agent: Mozilla/4.0 404 0 64", "Accept: text/*"}});
    Fetch(sim, {.host = "item.market.test",
                .pathAndQuery = "/nothing.htm",
                .proxyForm = false,
                .headers = {"Accept:"}});
    Fetch(sim, {.host = "login.market.test",
                .pathAndQuery = "/member/login.jhtml",
                .postBody = "TPL_username=x&TPL_password=y",
                .headers = {"Accept:"}});
    EXPECT_EQ(ReadFile(logPath),
              "GET\thttp://s.market.test/search?q=abc&s=40\t200\t"
              "http://browse.market.test/browse/ad_search.htm\ta=1; b=2\tMozilla/4.0 404 0 64\t"
              "text/*\n"
              "GET\thttp://item.market.test/nothing.htm\t404\t\t\t\t\n"
              "POST\thttp://login.market.test/member/login.jhtml\t200\t\t\t\t\n");
}

TEST(MarketSimProcessTest, RefusesBadCommandLinesAndCatalogs) {
    TempDir dir;
    const struct {
        const char* what;
        std::string args;
        std::string catalog;  // written to catalog.json when not empty
    } cases[] = {
        {"unknown option", "--colour red", ""},
        {"port not a number", "--port http", ""},
        {"port out of range", "--port 70000", ""},
        {"missing value", "--latency", ""},
        {"no such catalog", "--catalog " + dir.path() + "absent.json", ""},
        {"not JSON", "", "{\"sellers\": ["},
        {"not an object", "", "[1, 2]"},
        {"wrong type", "", R"({"list_page_size": "twenty"})"},
        {"zero page size", "", R"({"search_page_size": 0})"},
        {"title not in GBK", "", R"({"filler": [{"id": 1, "title": "\ud83d\ude00"}]})"},
        {"seller without name", "", R"({"sellers": [{"password": "x"}]})"},
        {"item without title", "", R"({"filler": [{"id": 1}]})"},
        {"empty ID", "", R"({"filler": [{"id": "", "title": "x"}]})"},
        {"ID used twice", "",
         R"({"sellers": [{"name": "a", "items": [{"id": 7, "title": "x"}]}],
             "filler": [{"id": "7", "title": "y"}]})"},
        {"fault path", "", R"({"faults": [{"path": "x.htm", "status": 500}]})"},
        {"fault status", "", R"({"faults": [{"path": "/x", "status": 1000}]})"},
        {"loop status", "",
         R"({"faults": [{"path": "/x", "redirect_loop": true, "status": 200}]})"},
        {"line ends", "", R"({"faults": [{"path": "/x", "line_ends": "cr"}]})"},
        {"extends", "", R"({"extends": "other"})"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        if (!c.catalog.empty()) {
            WriteFile(dir.path() + "catalog.json", c.catalog);
            args = "--catalog " + dir.path() + "catalog.json";
        }
        std::string output;
        EXPECT_EQ(RunToEnd("--port 0 " + args, output), 2) << c.what;
        EXPECT_EQ(output.find("listening on"), std::string::npos) << c.what;
        EXPECT_NE(output.find("market-sim: "), std::string::npos) << c.what;
    }
}

TEST(MarketSimProcessTest, StopsAtOnceEvenDuringAStall) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(
        dir, R"({"faults": [{"path": "/slow.htm", "body": "0123456789", "stall_seconds": 600}]})"));
    ASSERT_TRUE(sim.ok());
    SimResponse stalled;
    std::thread client([&] {
        stalled = Fetch(
            sim, {.host = "item.market.test", .pathAndQuery = "/slow.htm", .timeoutMs = 120000});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(sim.Stop());
    // Hang detection, not a speed claim: the stall lasts ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    client.join();
    EXPECT_FALSE(stalled.transferOk);
    EXPECT_EQ(stalled.body, "01234");
}
