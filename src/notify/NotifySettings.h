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
    // The mail password lives in the desktop keyring: the file holds "keyring": true instead.
    bool mailKeyring = false;
    // Why the keyring gave no mail password (GBK); the mail then goes without one.
    std::string mailKeyringProblem;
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
    static constexpr const char* kKeyringKind = "mail";
    static constexpr const char* kKeyringName = "notify";

    // The file both fronts read: in the config folder, whatever profile folder a run names
    // (in the program's own folder when it is portable). Empty when no home can be found.
    static std::string DefaultPath();
    // Reads `path`; a missing file gives no channels. False with `error` (GBK) when refused;
    // `settings` is then left empty. A mail password kept in the keyring is looked up there.
    static bool Load(const std::string& path, NotifySettings& settings, std::string& error);
    // The text itself; `source` names it in errors.
    static bool Parse(const std::string& text, const std::string& source, NotifySettings& settings,
                      std::string& error);
    // Written whole (atomically) and owner-only. False with `error` (the system's words).
    // With mail.keyring the password goes into the keyring first, and the file is written
    // without it only once the keyring has taken it.
    static bool Save(const std::string& path, const NotifySettings& settings, std::string& error);
    static std::string ToJson(const NotifySettings& settings);
    // Moves the mail password of the file at `path` into the keyring or back into the file;
    // true when there was none to move. False with `error` (GBK), the file as it was.
    static bool MovePassword(const std::string& path, bool intoKeyring, std::string& error);
    // Whether others than the owner may read the file at `path`.
    static bool OthersMayRead(const std::string& path);
};

}  // namespace sorvane
