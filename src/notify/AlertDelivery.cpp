// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/AlertDelivery.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "notify/DesktopChannel.h"
#include "notify/MailChannel.h"
#include "notify/NotifyTexts.h"
#include "notify/WebhookChannel.h"
#include "record/HistoryStore.h"
#include "record/RowRecord.h"

namespace sorvane {
namespace {

// A null flag never counts as set.
bool Set(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// A message the program's end cut short says so, and what the attempt before it heard.
void Stopped(DeliveryResult& result) {
    result.sent = false;
    // The earlier answer follows in full-width parentheses. An empty answer adds nothing.
    result.answer = TextAlertStopped() + (result.answer.empty() ? "" : "（" + result.answer + "）");
}

// Sleeps `pause` in short steps, so that a stop is heard; false when stopped.
bool Pause(std::chrono::milliseconds pause, const std::atomic<bool>* stop) {
    // The steady clock is used so that a change to the wall clock neither stretches nor cuts the
    // pause.
    const auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
        if (stop != nullptr && stop->load()) return false;
        // Each sleep lasts at most 50 ms, or whatever remains of the pause, so a stop is heard
        // within about 50 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
    }
    // This check catches a stop that was set during the last sleep.
    return stop == nullptr || !stop->load();
}

}  // namespace

DeliveryPacing DeliveryPacing::FromEnvironment() {
    DeliveryPacing pacing;
    const char* text = std::getenv("SORVANE_ALERT_RETRY_MS");
    // When the variable is unset or empty, the default first pause of 2000 ms stays.
    if (text == nullptr || *text == '\0') return pacing;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The `*end` test refuses trailing text such as "500ms". Values outside 0 to 600000, including
    // the LONG_MAX that strtol gives on overflow, keep the default. For example, "500" gives a
    // first pause of 500 ms.
    if (*end == '\0' && ms >= 0 && ms <= 600000) pacing.firstPause = std::chrono::milliseconds(ms);
    return pacing;
}

std::vector<std::unique_ptr<AlertChannel>> AlertDelivery::Channels(const NotifySettings& s,
                                                                   const std::string& runJson) {
    std::vector<std::unique_ptr<AlertChannel>> channels;
    // Deliver sends in the order used here: mail first, then each web hook in the order of the
    // settings, then the desktop.
    if (s.HasMail()) channels.push_back(std::make_unique<MailChannel>(s.mail));
    for (const WebhookSettings& hook : s.webhooks)
        channels.push_back(std::make_unique<WebhookChannel>(hook, runJson));
    if (s.desktop && DesktopChannel::Available())
        channels.push_back(std::make_unique<DesktopChannel>());
    return channels;
}

DeliveryResult AlertDelivery::SendOnce(const AlertMessage& message, AlertChannel& channel,
                                       const std::atomic<bool>* stop) const {
    DeliveryResult result;
    result.channel = channel.Name();
    result.target = channel.Target();
    // A stop that is already set gives a result with 0 attempts.
    if (Set(stop)) {
        Stopped(result);
        return result;
    }
    // The flag is lent only for this one Send and taken back right after it.
    channel.StopOn(stop);
    result.attempts = 1;
    result.sent = channel.Send(message, result.answer);
    channel.StopOn(nullptr);
    // A Send that succeeded keeps its answer even if the stop was set meanwhile.
    if (!result.sent && Set(stop)) {
        result.answer.clear();
        Stopped(result);
    }
    return result;
}

std::vector<DeliveryResult> AlertDelivery::Deliver(
    const AlertMessage& message, std::vector<std::unique_ptr<AlertChannel>>& channels,
    const std::atomic<bool>* stop) const {
    std::vector<DeliveryResult> results;
    for (const auto& channel : channels) {
        DeliveryResult result;
        result.channel = channel->Name();
        result.target = channel->Target();
        channel->StopOn(stop);
        // The pause starts again for each channel.
        std::chrono::milliseconds pause = m_pacing.firstPause;
        // Because of max(1, …), a count of zero or less still makes one attempt. With the
        // defaults, the sequence is: attempt, 2 s pause, attempt, 6 s pause, attempt.
        while (result.attempts < std::max(1, m_pacing.attempts)) {
            if (result.attempts > 0) {
                if (!Pause(pause, stop)) {
                    Stopped(result);
                    break;
                }
                pause *= 3;
            }
            // Before the first attempt no pause runs, so this is the only stop check made there.
            if (Set(stop)) {
                Stopped(result);
                break;
            }
            ++result.attempts;
            // The answer is cleared so that it holds only what the latest attempt said.
            result.answer.clear();
            result.sent = channel->Send(message, result.answer);
            if (result.sent) break;
            // Cut short by the stop: what the channel said of it is no news.
            if (Set(stop)) {
                result.answer.clear();
                Stopped(result);
                break;
            }
        }
        channel->StopOn(nullptr);
        results.push_back(std::move(result));
    }
    return results;
}

bool AlertDelivery::DeliverRun(const RunReport& report, const NotifySettings& settings,
                               HistoryStore* history, AlertMessage& message,
                               std::vector<DeliveryResult>& results,
                               const std::atomic<bool>* stop) const {
    results.clear();
    // When this returns false, `results` stays empty and nothing is recorded.
    if (!settings.AnyChannel() || !ComposeAlert(report, settings.rules, message)) return false;
    // The JSON is built after ComposeAlert, which is what filled `message`.
    auto channels = Channels(settings, AlertRunJson(report, message));
    results = Deliver(message, channels, stop);
    if (history != nullptr) Record(*history, report.account, report.historyRun, message, results);
    return true;
}

bool AlertDelivery::Record(HistoryStore& history, const std::string& gbkAccount, std::int64_t runId,
                           const AlertMessage& message,
                           const std::vector<DeliveryResult>& results) {
    bool ok = true;
    for (const DeliveryResult& r : results) {
        AlertRecord record;
        record.runId = runId;
        record.channel = r.channel;
        record.target = r.target;
        record.sent = r.sent;
        record.attempts = r.attempts;
        // Each record is stamped with the time it is written, not the time of the attempt.
        record.sentAt = UtcNowIso8601();
        record.answer = r.answer;
        record.subject = message.subject;
        record.body = message.text;
        // RecordAlert is called before `&& ok`, so every result is still written after one write
        // has failed.
        ok = history.RecordAlert(gbkAccount, record) && ok;
    }
    return ok;
}

}  // namespace sorvane
