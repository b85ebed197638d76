// SPDX-License-Identifier: GPL-3.0-or-later
// Where a run's message goes, set once for both fronts: notify.json in the config folder
// (AppPaths::configDir). Owner-only, since it may hold a mail password. A missing file sends
// nothing; a file that cannot be read, is no JSON object, or holds a key or value this build
// does not take is refused as a whole, naming the key, as settings.json is.
#pragma once

#include <string>
#include <vector>

#include "notify/AlertMessage.h"

namespace sorvane {

struct MailSettings {
    std::string url;  // smtp://host[:port] (STARTTLS when offered) or smtps://host[:port]
    std::string from;
    std::vector<std::string> to;
    std::string user, password;  // both empty: no SMTP authentication
};

enum class WebhookKind { Generic, WeCom, DingTalk, Feishu };

struct WebhookSettings {
    std::string url;
    WebhookKind kind = WebhookKind::Generic;
};

struct NotifySettings {
    static constexpr const char* kFileName = "notify.json";

    MailSettings mail;  // url empty: no mail
    std::vector<WebhookSettings> webhooks;
    bool desktop = false;
    AlertRules rules;

    bool HasMail() const { return !mail.url.empty(); }
    bool AnyChannel() const { return HasMail() || !webhooks.empty() || desktop; }
};

// "generic", "wecom", "dingtalk", "feishu".
const char* WebhookKindKey(WebhookKind kind);

class NotifySettingsFile {
public:
    // Reads `path`; a missing file gives no channels. False with `error` (GBK) when refused;
    // `settings` is then left empty.
    static bool Load(const std::string& path, NotifySettings& settings, std::string& error);
    // The text itself; `source` names it in errors.
    static bool Parse(const std::string& text, const std::string& source,
                      NotifySettings& settings, std::string& error);
    // Written whole (atomically) and owner-only. False with `error` (the system's words).
    static bool Save(const std::string& path, const NotifySettings& settings, std::string& error);
    static std::string ToJson(const NotifySettings& settings);
    // Whether others than the owner may read the file at `path`.
    static bool OthersMayRead(const std::string& path);
};

}  // namespace sorvane
