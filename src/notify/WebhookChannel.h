// SPDX-License-Identifier: GPL-3.0-or-later
// The message POSTed as JSON to a web hook, in the shape its kind takes: generic (the run as
// JSON), WeCom and DingTalk ({"msgtype":"text","text":{"content":...}}), Feishu
// ({"msg_type":"text","content":{"text":...}}). The group-chat robots answer 200 even when
// they refuse; their own error code in the answer decides.
#pragma once

#include <chrono>
#include <string>

#include "notify/AlertChannel.h"
#include "notify/NotifySettings.h"

namespace sorvane {

class WebhookChannel : public AlertChannel {
public:
    static constexpr std::chrono::seconds kConnectTimeout{15};
    static constexpr std::chrono::seconds kTimeout{30};

    // `runJson`: the generic kind's body; empty sends the message alone.
    WebhookChannel(WebhookSettings settings, std::string runJson)
        : m_settings(std::move(settings)), m_runJson(std::move(runJson)) {}

    std::string Name() const override { return "webhook"; }
    std::string Target() const override { return m_settings.url; }
    bool Send(const AlertMessage& message, std::string& answer) override;

    // The body for `kind`.
    static std::string Body(WebhookKind kind, const AlertMessage& message,
                            const std::string& runJson);
    // Whether an answer with HTTP `status` and `body` means the message was taken.
    static bool Accepted(WebhookKind kind, long status, const std::string& body);

private:
    WebhookSettings m_settings;
    std::string m_runJson;
};

}  // namespace sorvane
