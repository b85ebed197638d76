// SPDX-License-Identifier: GPL-3.0-or-later
// Sends one message on every channel, each tried a few times with growing pauses, and keeps
// what became of it in the history. A channel that fails never fails the run: its front
// tells the seller, and the message itself stays in the history's alerts.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "notify/AlertChannel.h"
#include "notify/NotifySettings.h"

namespace sorvane {

class HistoryStore;

struct DeliveryResult {
    std::string channel;  // AlertChannel::Name()
    std::string target;
    bool sent = false;
    int attempts = 0;
    std::string answer;  // UTF-8: the last answer, or why it failed
};

struct DeliveryPacing {
    int attempts = 3;
    // Before the second attempt; each later pause is three times the one before (2 s, 6 s):
    // a channel gives up within about a minute and a half with its own time-outs.
    std::chrono::milliseconds firstPause{2000};

    // The defaults, with the first pause from SORVANE_ALERT_RETRY_MS when set (tests
    // shorten it).
    static DeliveryPacing FromEnvironment();
};

class AlertDelivery {
public:
    explicit AlertDelivery(DeliveryPacing pacing = {}) : m_pacing(pacing) {}

    // The channels that `settings` names. `runJson` is the generic web hooks' body; the
    // desktop is left out where no session bus is.
    static std::vector<std::unique_ptr<AlertChannel>> Channels(const NotifySettings& settings,
                                                               const std::string& runJson);

    // Sends on each channel in turn. `stop` (the program closing) ends the attempt under way
    // within about a second, and no further one is made: each channel it cut short is a
    // failure that says so, for the history to keep.
    std::vector<DeliveryResult> Deliver(const AlertMessage& message,
                                        std::vector<std::unique_ptr<AlertChannel>>& channels,
                                        const std::atomic<bool>* stop = nullptr) const;
    // A run's whole message: composed under `settings`' rules, sent on its channels and, when
    // `history` is given, kept there with the run. False when the run is worth no message
    // (then nothing is sent); `results` says what became of each channel.
    bool DeliverRun(const RunReport& report, const NotifySettings& settings, HistoryStore* history,
                    AlertMessage& message, std::vector<DeliveryResult>& results,
                    const std::atomic<bool>* stop = nullptr) const;
    // One attempt on one channel, for a test button; `stop` as for Deliver.
    DeliveryResult SendOnce(const AlertMessage& message, AlertChannel& channel,
                            const std::atomic<bool>* stop = nullptr) const;

    // Keeps each result with the message in the history; false when a write failed.
    static bool Record(HistoryStore& history, const std::string& gbkAccount, std::int64_t runId,
                       const AlertMessage& message, const std::vector<DeliveryResult>& results);

private:
    DeliveryPacing m_pacing;
};

}  // namespace sorvane
