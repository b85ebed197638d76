// SPDX-License-Identifier: GPL-3.0-or-later
// market-sim as a process: start-up line, request forms, log, errors, catalog reload,
// shielding from the command line, shutdown.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "SimClient.h"
#include "common/CodePageConverter.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Runs market-sim with `args` to its end; returns its exit code and what it printed.
int RunToEnd(const std::string& args, std::string& output) {
    // The executable's path comes from the MARKET_SIM environment variable. The shell redirection
    // 2>&1 merges standard error into `output`, so error messages are captured along with normal
    // output.
    const std::string command = std::string(std::getenv("MARKET_SIM")) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buf[512];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    // pclose returns a wait status. Only a normal exit yields the program's own code; death by a
    // signal gives -1, the same as a failed popen.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts market-sim, waits for its first line, sends `signal` at once and waits up to
// `patience` for it to end. Returns its exit code; -1 when it did not end (it is killed).
int StartThenSignal(int signal, std::chrono::seconds patience) {
    // The pipe carries the child's standard output, so the parent can see when start-up has
    // printed its first line.
    int fds[2];
    if (pipe(fds) != 0) return -2;
    const char* exe = std::getenv("MARKET_SIM");
    const pid_t pid = fork();
    // In the child, standard output is pointed at the pipe's write end and both original
    // descriptors are closed before exec. Port 0 lets the kernel choose a free port.
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(exe, exe, "--port", "0", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child without running the test process's
        // exit handlers or flushing its inherited stdio buffers.
        _exit(127);
    }
    // The parent drops its copy of the write end. Without this, the read below would never see end
    // of file if the child died before printing a newline.
    close(fds[1]);
    char c = 0;
    // Blocks until the first newline or end of file. The signal follows at once, so it lands just
    // after the first line and before much else has happened.
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
    }
    kill(pid, signal);
    close(fds[0]);
    // The child is polled with WNOHANG every 5 ms instead of a blocking wait, so a child that
    // never ends can be cut off at the deadline.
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
    // -3 separates "ended by a signal" from -1, which means "did not end in time and was killed";
    // the test expects neither, only 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

}  // namespace

// Twenty starts alternate between SIGTERM for even runs and SIGINT for odd runs. Repeating the
// start-then-signal sequence raises the odds of hitting the short window after start-up.
TEST(MarketSimProcessTest, EndsCleanlyOnASignalRightAfterStartUp) {
    // A signal that comes before the server loop runs must end it all the same.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(StartThenSignal(i % 2 == 0 ? SIGTERM : SIGINT, std::chrono::seconds(20)), 0)
            << "run " << i;
    }
}

// The same request is sent twice: first with proxyForm at its default, then with proxyForm false.
// Both must return 200 and byte-identical bodies.
TEST(MarketSimProcessTest, AnswersTheSamePageInProxyAndOriginForm) {
    MarketSimProcess sim;
    ASSERT_TRUE(sim.ok());
    SimRequest request{.host = "item.market.test", .pathAndQuery = "/item.htm?id=520184730001"};
    const SimResponse proxy = Fetch(sim, request);
    // Only the request form changes; the host and the path with its query stay the same for the
    // second fetch.
    request.proxyForm = false;
    const SimResponse origin = Fetch(sim, request);
    EXPECT_EQ(proxy.status, 200);
    EXPECT_EQ(origin.status, 200);
    // The body is GBK bytes. The item ID is plain ASCII digits, so a byte search finds it whatever
    // the encoding.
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
    // An unknown name gets 502 in proxy form, and so does a bare numeric address in origin form.
    // Only the catalog's hosts are served.
    EXPECT_EQ(Fetch(sim, {.host = "www.elsewhere.test", .pathAndQuery = "/"}).status, 502);
    EXPECT_EQ(Fetch(sim, {.host = "127.0.0.1", .pathAndQuery = "/", .proxyForm = false}).status,
              502);
}

TEST(MarketSimProcessTest, LogsOneTabSeparatedLinePerRequest) {
    TempDir dir;
    const std::string logPath = dir.path() + "requests.log";
    MarketSimProcess sim({"--log", logPath});
    ASSERT_TRUE(sim.ok());
    // The User-Agent contains spaces and a number that looks like a status. It still lands whole
    // in one field, because only tabs separate the fields.
    Fetch(sim,
          {.host = "s.market.test",
           .pathAndQuery = "/search?q=abc&s=40",
           .headers = {"Referer: http://browse.market.test/browse/ad_search.htm",
                       "Cookie: a=1; b=2", "User-Agent: Mozilla/4.0 404 0 64", "Accept: text/*"}});
    // This request and the next pass "Accept:" with no value. Their log lines end in four empty
    // fields.
    Fetch(sim, {.host = "item.market.test",
                .pathAndQuery = "/nothing.htm",
                .proxyForm = false,
                .headers = {"Accept:"}});
    Fetch(sim, {.host = "login.market.test",
                .pathAndQuery = "/member/login.jhtml",
                .postBody = "TPL_username=x&TPL_password=y",
                .headers = {"Accept:"}});
    // The 404 for the unknown page is logged like any other status. The POST body does not appear
    // in the log.
    EXPECT_EQ(ReadFile(logPath),
              "GET\thttp://s.market.test/search?q=abc&s=40\t200\t"
              "http://browse.market.test/browse/ad_search.htm\ta=1; b=2\tMozilla/4.0 404 0 64\t"
              "text/*\n"
              "GET\thttp://item.market.test/nothing.htm\t404\t\t\t\t\n"
              "POST\thttp://login.market.test/member/login.jhtml\t200\t\t\t\t\n");
}

TEST(MarketSimProcessTest, RefusesBadCommandLinesAndCatalogs) {
    TempDir dir;
    // The cases cover both command-line errors and catalog content errors. For example, "ID used
    // twice" shows that the number 7 and the string "7" count as the same ID.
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
        {"escape kind", "", R"({"escape_link_text": "hex"})"},
        {"endless not a flag", "", R"({"endless_list_pages": "yes"})"},
        {"item status", "", R"({"filler": [{"id": 1, "title": "x", "status": "sold"}]})"},
        {"empty new title", "", R"({"filler": [{"id": 1, "title": "x", "new_title": ""}]})"},
        {"removed page", "", R"({"removed_page": "302"})"},
        {"every without captcha", "", R"({"faults": [{"path": "/x", "captcha_every": 2}]})"},
        {"every zero", "", R"({"faults": [{"path": "/x", "captcha": true, "captcha_every": 0}]})"},
        {"captcha and status", "",
         R"({"faults": [{"path": "/x", "captcha": true, "status": 500}]})"},
        {"negative drip", "", R"({"faults": [{"path": "/x", "drip_seconds": -1}]})"},
        {"drip offset", "",
         R"({"faults": [{"path": "/x", "drip_seconds": 1, "drip_after_bytes": 0.5}]})"},
        {"shield unknown ID", "--shield 42", ""},
        {"shield empty ID", "--shield 520184730001,,520184730002", ""},
    };
    // A case with catalog text writes it to catalog.json and replaces its args, so catalog cases
    // pass no other option besides --port 0.
    for (const auto& c : cases) {
        std::string args = c.args;
        if (!c.catalog.empty()) {
            WriteFile(dir.path() + "catalog.json", c.catalog);
            args = "--catalog " + dir.path() + "catalog.json";
        }
        std::string output;
        // Every refusal must exit with code 2 before the "listening on" line appears, and must
        // leave a message with the "market-sim: " prefix in the merged output.
        EXPECT_EQ(RunToEnd("--port 0 " + args, output), 2) << c.what;
        EXPECT_EQ(output.find("listening on"), std::string::npos) << c.what;
        EXPECT_NE(output.find("market-sim: "), std::string::npos) << c.what;
    }
}

// No stall_after_bytes is given, so the ten-byte body stalls after "01234", its first half.
TEST(MarketSimProcessTest, StopsAtOnceEvenDuringAStall) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(
        dir, R"({"faults": [{"path": "/slow.htm", "body": "0123456789", "stall_seconds": 600}]})"));
    ASSERT_TRUE(sim.ok());
    SimResponse stalled;
    // The client's 120 s timeout is far longer than the 60 s limit below. So the client thread
    // only ends early if the server ends the connection.
    std::thread client([&] {
        stalled = Fetch(
            sim, {.host = "item.market.test", .pathAndQuery = "/slow.htm", .timeoutMs = 120000});
    });
    // The pause gives the request time to reach the stall before Stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(sim.Stop());
    // Hang detection, not a speed claim: the stall lasts ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    client.join();
    // The transfer must fail, and the client keeps exactly the five bytes sent before the stall.
    EXPECT_FALSE(stalled.transferOk);
    EXPECT_EQ(stalled.body, "01234");
}

// The drip sends "0" and then waits 600 s. The leaver gives up after 500 ms, and a second client
// is then mid-drip when Stop must finish within 5 s.
TEST(MarketSimProcessTest, StopsAtOnceAfterAClientLeftMidDrip) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(
        dir, R"({"faults": [{"path": "/drip.htm", "body": "0123456789", "drip_seconds": 600}]})"));
    ASSERT_TRUE(sim.ok());
    const SimRequest drip{.host = "item.market.test", .pathAndQuery = "/drip.htm"};
    SimRequest leaver = drip;
    leaver.timeoutMs = 500;
    // Only the first byte arrives within the leaver's 500 ms, since the next one comes 600 s
    // later.
    EXPECT_EQ(Fetch(sim, leaver).body, "0");
    SimResponse stayer;
    std::thread client([&] {
        SimRequest r = drip;
        r.timeoutMs = 120000;
        stayer = Fetch(sim, r);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    // Stop must not wait on the connection the leaver abandoned, nor on the one still dripping.
    EXPECT_TRUE(sim.Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    client.join();
    EXPECT_FALSE(stayer.transferOk);
    // The stayer, like the leaver, got only the first byte before shutdown cut the transfer.
    EXPECT_EQ(stayer.body, "0");
}

namespace {

// Whether a search for `title` lists the item.
bool Listed(const MarketSimProcess& sim, const std::string& title, const std::string& id) {
    // The title is put into the query without escaping, exactly as given.
    const SimResponse r =
        Fetch(sim, {.host = "s.market.test", .pathAndQuery = "/search?q=" + title});
    // Including the closing quote avoids false matches between IDs. For example, id=1000001 must
    // not match inside a link to id=10000012.
    return r.body.find("item.htm?id=" + id + "\"") != std::string::npos;
}

// Builds a one-seller catalog: seller shop, password pw, owning alpha (1000001) and beta
// (1000002). Only beta's shielded flag varies.
std::string ShopCatalog(bool betaShielded) {
    // "true " and "false" are of one size: only the time or the inode tells the change.
    return std::string(R"({"sellers": [{"name": "shop", "password": "pw", "items": [
        {"id": 1000001, "title": "alpha"},
        {"id": 1000002, "title": "beta", "shielded": )") +
           (betaShielded ? "true " : "false") + "}]}]}";
}

}  // namespace

// Standard error goes to a file, so the count of reported lines can be checked at the end.
TEST(MarketSimProcessTest, ReloadsTheCatalogFileWhenItChanges) {
    TempDir dir;
    const std::string path = dir.path() + "catalog.json";
    const std::string errors = dir.path() + "stderr.txt";
    ASSERT_TRUE(WriteFile(path, ShopCatalog(false)));
    // Alpha is shielded only on the command line, never in the file. Alpha staying unlisted after
    // every reload shows the command-line shield outlives catalog reloads.
    MarketSimProcess sim({"--catalog", path, "--shield", "1000001"}, errors);
    ASSERT_TRUE(sim.ok());
    const std::string jar = dir.path() + "jar.txt";
    // Signs in as the catalog's seller and keeps the session cookie in `jar` for the requests
    // below.
    Fetch(sim, {.host = "login.market.test",
                .pathAndQuery = "/member/login.jhtml",
                .postBody = "TPL_username=shop&TPL_password=pw",
                .cookieJar = jar});
    // The seller's on-sale list must report two records. Shielded items still count there, so the
    // count stays 2 whether beta is shielded or not.
    const auto signedIn = [&] {
        const SimResponse r = Fetch(sim, {.host = "seller.market.test",
                                          .pathAndQuery = "/auction/goods/goods_on_sale.htm",
                                          .cookieJar = jar});
        return r.body.find(Utf8ToGbk("共有2条记录")) != std::string::npos;
    };
    // Baseline before any reload: alpha is hidden by the command line, beta is listed, and the
    // session works.
    EXPECT_FALSE(Listed(sim, "alpha", "1000001"));  // shielded from the command line
    EXPECT_TRUE(Listed(sim, "beta", "1000002"));
    EXPECT_TRUE(signedIn());

    // The steps run in order and each depends on the state left by the one before. The third step
    // adds a newline, which changes the size. The broken step keeps beta unlisted because the
    // shielded catalog from step three stays in force. The last step rewrites in place with text
    // of unchanged size.
    const struct {
        const char* what;
        bool renamed;  // written beside and renamed over, or rewritten in place
        std::string text;
        bool betaListed;
    } steps[] = {
        {"renamed, beta shielded", true, ShopCatalog(true), false},
        {"renamed, beta back", true, ShopCatalog(false), true},
        {"in place, beta shielded", false, ShopCatalog(true) + "\n", false},
        {"broken: the old one stays", false, "{\"sellers\": [", false},
        {"in place, beta back", false, ShopCatalog(false), true},
    };
    // No wait follows a write: the very next search must already reflect the new file.
    for (const auto& step : steps) {
        if (step.renamed) {
            ASSERT_TRUE(WriteFile(path + ".new", step.text));
            // The rename swaps in a new file under the same path.
            std::filesystem::rename(path + ".new", path);
        } else {
            ASSERT_TRUE(WriteFile(path, step.text));
        }
        // For the broken step, step.betaListed is false because the last good catalog had beta
        // shielded, not because the broken text shields anything.
        EXPECT_EQ(Listed(sim, "beta", "1000002"), step.betaListed) << step.what;
        EXPECT_FALSE(Listed(sim, "alpha", "1000001")) << step.what;
        EXPECT_TRUE(signedIn()) << step.what;  // sessions survive
    }
    // The broken file was reported once, however many requests saw it.
    const std::string reported = ReadFile(errors);
    // Exactly one line means start-up wrote nothing to standard error, and the broken file
    // produced a single message across its three requests.
    EXPECT_EQ(Occurrences(reported, "\n"), 1u) << reported;
    EXPECT_EQ(reported.rfind("market-sim: ", 0), 0u) << reported;
}

// The demo catalog's item pages are used here. Two IDs are shielded from the command line, and
// 520184730002 serves as the unshielded control.
TEST(MarketSimProcessTest, ShieldsItemsOfTheDemoCatalogFromTheCommandLine) {
    MarketSimProcess sim({"--catalog", "demo", "--shield", "520184730001,520184730046"});
    ASSERT_TRUE(sim.ok());
    // Each item page is fetched and its title is read from between <h1> and </h1>.
    for (const char* id : {"520184730001", "520184730046", "520184730002"}) {
        const SimResponse page = Fetch(
            sim, {.host = "item.market.test", .pathAndQuery = std::string("/item.htm?id=") + id});
        EXPECT_EQ(page.status, 200) << id;  // still on sale
        // Adding 4 skips the "<h1>" tag itself, so the substring holds only the title text.
        const std::size_t h1 = page.body.find("<h1>") + 4;
        std::string title = page.body.substr(h1, page.body.find("</h1>") - h1);
        // The page escapes the title's quotes; the search wants them raw.
        for (std::size_t q = title.find("&quot;"); q != std::string::npos;
             q = title.find("&quot;")) {
            // Six characters make up "&quot;", and each is replaced by one raw quote. The search
            // restarts from the beginning after each replacement.
            title.replace(q, 6, "\"");
        }
        // Only the unshielded ID may show up in search results. The shielded ones must still
        // answer 200 on their item pages.
        EXPECT_EQ(Listed(sim, title, id), std::string(id) == "520184730002") << id;
    }
}
