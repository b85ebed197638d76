// SPDX-License-Identifier: GPL-3.0-or-later
// Each channel against a real receiver on this machine: a mail server, web hooks, a session
// bus; and a receiver that fails, tried again and kept in the history as failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "common/CodePageConverter.h"
#include "notify/AlertDelivery.h"
#include "notify/DesktopChannel.h"
#include "notify/MailChannel.h"
#include "notify/NotifyTexts.h"
#include "notify/WebhookChannel.h"
#include "record/HistoryStore.h"
#include "support/HookReceiver.h"
#include "support/MarketSimProcess.h"
#include "support/SilentPort.h"
#include "support/SmtpSink.h"

namespace sorvane {
namespace {

using nlohmann::json;

// Every test sends this one alert. Its text holds '<', '>' and '&', a link, a line that is only
// '.', and a line that starts with '.', and the tests expect that text back unchanged wherever a
// receiver keeps the body. The subject is long enough that the mail test has to check how it is
// folded.
AlertMessage Message() {
    return AlertMessage{"小雨服饰",
                        "小雨服饰：2个宝贝掉出搜索，其中一个标题很长很长很长很长很长很长",
                        "掉出搜索的宝贝：\n1. 春装 <限量> & 包邮：该宝贝可能被屏蔽！ 链接 "
                        "http://item.market.test/item.htm?id=1001\n.\n..以点开头的一行\n"};
}

TEST(ChannelTest, AMailArrivesWithItsChineseSubjectBodyAndRecipients) {
    test::SmtpSink sink;
    ASSERT_TRUE(sink.ok());
    MailSettings settings{
        sink.Url(), "shop@example.com", {"boss@example.com", "店长@example.com"}, "", ""};
    MailChannel mail(settings);
    std::string answer;
    ASSERT_TRUE(mail.Send(Message(), answer)) << answer;
    // On success the channel reports the server's final SMTP reply code as its answer.
    EXPECT_EQ(answer, "SMTP 250");
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "shop@example.com");
    // The envelope recipients must match the settings exactly, in the same order.
    EXPECT_EQ(mails[0].to, settings.to);
    const std::string& data = mails[0].data;
    // MailHeader returns the decoded value, so this compares against the UTF-8 subject. The
    // encoded form on the wire is checked after this.
    EXPECT_EQ(test::MailHeader(data, "Subject"), Message().subject);
    EXPECT_EQ(test::MailHeader(data, "To"), "boss@example.com, 店长@example.com");
    EXPECT_EQ(test::MailHeader(data, "Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(test::MailBody(data), Message().text);
    // The subject is 7-bit on the wire, in words that fit a line.
    const std::size_t at = data.find("Subject:");
    // This slice runs from "Subject:" up to the CRLF before the Message-ID header. Every header
    // that lies between the two is checked as well.
    const std::string raw = data.substr(at, data.find("\r\nMessage-ID") - at);
    for (const char c : raw) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    // The loop measures only the lines that end in CRLF inside raw. The last folded subject line
    // ends at the cut before "\r\nMessage-ID", so its length is never measured.
    std::size_t lineStart = 0;
    for (std::size_t end; (end = raw.find("\r\n", lineStart)) != std::string::npos;
         lineStart = end + 2)
        EXPECT_LE(end - lineStart, 76u);
}

// Each path answers as one kind of robot does.
test::HookReceiver Robots() {
    // "/refused" answers HTTP 200 with a nonzero errcode, so a 200 status alone must not count as
    // taken. "/down" answers 503 with the body "busy". Paths not listed here, such as "/generic",
    // are still expected to answer 200.
    return test::HookReceiver(
        {{"/wecom", {200, R"({"errcode":0,"errmsg":"ok"})"}},
         {"/dingtalk", {200, R"({"errcode":0,"errmsg":"ok"})"}},
         {"/feishu", {200, R"({"code":0,"msg":"success","data":{}})"}},
         {"/refused", {200, R"({"errcode":93000,"errmsg":"invalid webhook url"})"}},
         {"/down", {503, "busy"}}});
}

TEST(ChannelTest, EachWebhookKindGetsItsOwnShape) {
    const test::HookReceiver hooks = Robots();
    // The robot kinds carry this content: the subject, a blank line, then the text.
    const std::string content = Message().subject + "\n\n" + Message().text;
    // Each case gives a path, the channel kind, the JSON the receiver must get, and whether Send
    // reports the alert as taken.
    const struct {
        const char* path;
        WebhookKind kind;
        json body;
        bool taken;
    } cases[] = {
        {"/generic", WebhookKind::Generic, json{{"run", 1}}, true},
        {"/wecom",
         WebhookKind::WeCom,
         {{"msgtype", "text"}, {"text", {{"content", content}}}},
         true},
        {"/dingtalk",
         WebhookKind::DingTalk,
         {{"msgtype", "text"}, {"text", {{"content", content}}}},
         true},
        {"/feishu",
         WebhookKind::Feishu,
         {{"msg_type", "text"}, {"content", {{"text", content}}}},
         true},
        {"/refused",
         WebhookKind::WeCom,
         {{"msgtype", "text"}, {"text", {{"content", content}}}},
         false},
        {"/down", WebhookKind::Generic, json{{"run", 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The second argument is the payload for the Generic kind. That is why both Generic cases
        // expect {"run":1} instead of the message.
        WebhookChannel hook(WebhookSettings{hooks.Url(c.path), c.kind}, R"({"run":1})");
        std::string answer;
        EXPECT_EQ(hook.Send(Message(), answer), c.taken) << answer;
        // rfind(prefix, 0) == 0 is a prefix test. A taken send must answer "HTTP 200 …". A failed
        // one only has to start with "HTTP", which lets the /refused case pass while Send returns
        // false.
        EXPECT_EQ(answer.rfind(c.taken ? "HTTP 200" : "HTTP", 0), 0u) << answer;
        // Each path is used by exactly one case, so each path must have exactly one post.
        const std::vector<test::HookPost> posts = hooks.Posts(c.path);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].contentType, "application/json; charset=utf-8");
        // With exceptions turned off, malformed JSON parses to a discarded value that never equals
        // c.body. A bad post therefore fails the comparison instead of throwing.
        EXPECT_EQ(json::parse(posts[0].body, nullptr, false), c.body);
    }
}

// A session bus of the test's own, and a notification server on it that keeps each call.
class SessionBus {
public:
    // The forked daemon prints its address and then its pid, one per line. If any step fails,
    // m_address stays empty and ok() is false.
    SessionBus() {
        FILE* daemon = ::popen(
            "dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (daemon == nullptr) return;
        char address[512] = {}, pid[32] = {};
        const bool read = std::fgets(address, sizeof address, daemon) != nullptr &&
                          std::fgets(pid, sizeof pid, daemon) != nullptr;
        ::pclose(daemon);
        if (!read) return;
        // atoi("1234\n") gives 1234, and unreadable text gives 0, in which case the destructor
        // kills nothing.
        m_pid = std::atoi(pid);
        std::string a = address;
        while (!a.empty() && a.back() == '\n') a.pop_back();
        const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (before != nullptr) m_before = before;
        // Keeping the unset case apart from an empty value lets the destructor restore the
        // variable exactly.
        m_hadBefore = before != nullptr;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
        m_address = a;
    }
    // The server thread and the bus connection are closed first, while the private daemon is still
    // running. Only then is the environment restored and the daemon signalled.
    ~SessionBus() {
        StopServer();
        if (m_hadBefore)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_before.c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // kill with pid 0 would signal the whole process group, so only a parsed, positive pid is
        // killed.
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    bool ok() const { return !m_address.empty(); }

    // Takes the notification service's name and answers Notify with id 42.
    bool StartServer() {
        // This opens the user bus, which the constructor has pointed at the private daemon through
        // DBUS_SESSION_BUS_ADDRESS.
        if (sd_bus_open_user(&m_bus) < 0) return false;
        if (sd_bus_request_name(m_bus, "org.freedesktop.Notifications", 0) < 0) return false;
        // OnCall receives every call made on this object path, with this SessionBus as its
        // userdata.
        if (sd_bus_add_object(m_bus, nullptr, "/org/freedesktop/Notifications", &OnCall, this) < 0)
            return false;
        // When sd_bus_process returns a positive value it did work, and the loop runs again at
        // once. When it returns 0, the loop waits at most 100000 µs (100 ms), so m_stop is seen
        // within about that time. A negative value ends the loop.
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int r = sd_bus_process(m_bus, nullptr);
                if (r < 0) break;
                if (r == 0) sd_bus_wait(m_bus, 100000);
            }
        });
        return true;
    }
    // From now on calls are taken and never answered, as a server that hangs.
    void Silence() { m_silent = true; }
    // The list is copied under the lock because the server thread appends to it.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    // Any call other than Notify returns 0, leaving it unhandled. Only the first five Notify
    // arguments are read; the arguments after them are ignored.
    static int OnCall(sd_bus_message* m, void* self, sd_bus_error*) {
        if (!sd_bus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) return 0;
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        std::uint32_t replaces = 0;
        if (sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body) < 0) return 0;
        auto* bus = static_cast<SessionBus*>(self);
        // Returning 1 without a reply marks the call handled, so the caller keeps waiting for an
        // answer.
        if (bus->m_silent) return 1;
        {
            std::lock_guard<std::mutex> lock(bus->m_mutex);
            bus->m_calls.push_back(std::string(app) + "|" + icon + "|" + summary + "|" + body);
        }
        // The id 42 is what the desktop channel reports back as "Notify 42".
        return sd_bus_reply_method_return(m, "u", 42u);
    }
    void StopServer() {
        // The thread is joined before the bus is freed, because it uses m_bus until it sees
        // m_stop.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_bus != nullptr) sd_bus_flush_close_unref(m_bus);
        m_bus = nullptr;
    }

    std::string m_address, m_before;
    bool m_hadBefore = false;
    int m_pid = 0;
    sd_bus* m_bus = nullptr;
    // m_stop and m_silent are written by the test thread and read on the server thread, so both
    // are atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::thread m_thread;
    // m_mutex guards m_calls.
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

TEST(ChannelTest, TheDesktopNotificationGoesOverTheSessionBus) {
    if (std::system("command -v dbus-daemon > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no dbus-daemon";
    SessionBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(DesktopChannel::Available());
    DesktopChannel desktop;
    std::string answer;
    // No notification server on the bus yet: the call fails and says why.
    EXPECT_FALSE(desktop.Send(Message(), answer));
    // The error message must carry the D-Bus error name.
    EXPECT_NE(answer.find("ServiceUnknown"), std::string::npos) << answer;

    ASSERT_TRUE(bus.StartServer());
    ASSERT_TRUE(desktop.Send(Message(), answer)) << answer;
    EXPECT_EQ(answer, "Notify 42");
    const auto calls = bus.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The recorded call is app|icon|summary|body. In the body, '<', '>' and '&' come back as
    // entities, while the newlines and dot lines are kept.
    EXPECT_EQ(calls[0],
              std::string("宝贝屏蔽检测|io.github.sorvane.Sorvane|") + Message().subject +
                  "|掉出搜索的宝贝：\n1. 春装 &lt;限量&gt; &amp; 包邮：该宝贝可能被屏蔽！ "
                  "链接 http://item.market.test/item.htm?id=1001\n.\n..以点开头的一行\n");

    // A server that never answers: a stop ends the wait long before the call's time-out.
    bus.Silence();
    std::atomic<bool> stop{false};
    desktop.StopOn(&stop);
    // sent starts as true, so it can only become false if Send really returned false.
    bool sent = true;
    std::thread sender([&] { sent = desktop.Send(Message(), answer); });
    // The sleep gives the call time to reach the silent server before the stop. Nothing else
    // confirms that it got there.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    stop = true;
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
}

TEST(ChannelTest, AFailingReceiverIsTriedAgainAndKeptAsFailed) {
    test::SmtpSink refusing(true);
    const test::HookReceiver hooks = Robots();
    ASSERT_TRUE(refusing.ok());
    NotifySettings settings;
    settings.mail = MailSettings{refusing.Url(), "shop@example.com", {"boss@example.com"}, "", ""};
    settings.webhooks = {{hooks.Url("/down"), WebhookKind::Generic},
                         {hooks.Url("/feishu"), WebhookKind::Feishu}};
    // The channels come out in this order: mail, then each webhook in the order listed. Desktop is
    // off, so there are three, and results[i] matches channel i.
    auto channels = AlertDelivery::Channels(settings, "{}");
    ASSERT_EQ(channels.size(), 3u);
    const AlertDelivery delivery(DeliveryPacing{3, std::chrono::milliseconds(10)});
    const auto results = delivery.Deliver(Message(), channels);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].sent);
    EXPECT_EQ(results[0].attempts, 3);
    EXPECT_EQ(refusing.Sessions(), 3);
    // The refusing sink answers 451, and that code must appear in the mail channel's answer.
    EXPECT_NE(results[0].answer.find("451"), std::string::npos) << results[0].answer;
    EXPECT_FALSE(results[1].sent);
    EXPECT_EQ(results[1].attempts, 3);
    EXPECT_EQ(results[1].answer, "HTTP 503 busy");
    EXPECT_TRUE(results[2].sent);
    // The Feishu hook succeeds at once, so it takes one attempt.
    EXPECT_EQ(results[2].attempts, 1);

    // A stop before the first attempt: none is made.
    std::atomic<bool> stop{true};
    // The flag is already set. No attempt is made, and the sink's session count stays at 3.
    const auto stopped = AlertDelivery(DeliveryPacing{3, std::chrono::seconds(30)})
                             .Deliver(Message(), channels, &stop);
    EXPECT_EQ(stopped[0].attempts, 0);
    EXPECT_EQ(refusing.Sessions(), 3);

    test::TempDir dir;
    HistoryStore history(dir.path());
    ASSERT_TRUE(history.Open()) << history.Error();
    // The history is keyed by the account name in GBK.
    const std::string account = Utf8ToGbk("小雨服饰");
    const auto run = history.BeginRun(account, "scheduled");
    ASSERT_TRUE(history.EndRun(run, RunOutcome::Finished));
    ASSERT_TRUE(AlertDelivery::Record(history, account, run, Message(), results));
    const auto kept = history.Alerts(account);
    // Record keeps one alert per result, in channel order.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].runId, run);
    EXPECT_EQ(kept[0].channel, "mail");
    // For mail, the target kept is the recipient address.
    EXPECT_EQ(kept[0].target, "boss@example.com");
    EXPECT_FALSE(kept[0].sent);
    EXPECT_EQ(kept[0].attempts, 3);
    EXPECT_EQ(kept[0].subject, Message().subject);
    EXPECT_EQ(kept[0].body, Message().text);
    EXPECT_EQ(kept[1].channel, "webhook");
    EXPECT_FALSE(kept[1].sent);
    EXPECT_TRUE(kept[2].sent);
    // Only a sent alert is expected to carry a 20-character sentAt.
    EXPECT_EQ(kept[2].sentAt.size(), 20u);
}

// Servers that take the connection and never answer: a stop ends the attempt under way and
// the ones still to come at once, and each channel is kept as failed because the program
// closed, not after the channels' own minute of waiting.
TEST(ChannelTest, AStopEndsASendThatHangsAndKeepsItAsFailed) {
    test::SilentPort silent;
    ASSERT_TRUE(silent.ok());
    const std::string server = "127.0.0.1:" + std::to_string(silent.port());
    NotifySettings settings;
    settings.mail =
        MailSettings{"smtp://" + server, "shop@example.com", {"boss@example.com"}, "", ""};
    settings.webhooks = {{"http://" + server + "/hook", WebhookKind::Generic}};
    auto channels = AlertDelivery::Channels(settings, "{}");
    ASSERT_EQ(channels.size(), 2u);

    std::atomic<bool> stop{false};
    std::vector<DeliveryResult> results;
    std::thread sender([&] {
        results = AlertDelivery(DeliveryPacing{3, std::chrono::milliseconds(10)})
                      .Deliver(Message(), channels, &stop);
    });
    // The test waits until a channel has connected, so the stop lands in the middle of an attempt.
    EXPECT_TRUE(silent.Reached(std::chrono::seconds(10)));
    const auto stopped = std::chrono::steady_clock::now();
    stop = true;
    sender.join();
    const auto took = std::chrono::steady_clock::now() - stopped;
    std::printf("sending ended %lld ms after the stop\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, std::chrono::seconds(3));

    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].sent);
    // Mail was stopped during its first attempt, and the webhook never started. Both answers give
    // the stop text as the reason.
    EXPECT_EQ(results[0].attempts, 1);
    EXPECT_EQ(results[0].answer, TextAlertStopped());
    EXPECT_FALSE(results[1].sent);
    EXPECT_EQ(results[1].attempts, 0);
    EXPECT_EQ(results[1].answer, TextAlertStopped());

    test::TempDir dir;
    HistoryStore history(dir.path());
    ASSERT_TRUE(history.Open()) << history.Error();
    ASSERT_TRUE(AlertDelivery::Record(history, "shop01", 0, Message(), results));
    const auto kept = history.Alerts("shop01");
    ASSERT_EQ(kept.size(), 2u);
    for (const AlertRecord& k : kept) {
        EXPECT_FALSE(k.sent);
        // The history shows the program's stop as the cause of each failure.
        EXPECT_EQ(k.answer, TextAlertStopped());
        EXPECT_EQ(k.body, Message().text);
    }
}

}  // namespace
}  // namespace sorvane
