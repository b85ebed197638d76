// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NotifySettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/AppPaths.h"
#include "common/AtomicFileWriter.h"
#include "common/CodePageConverter.h"
#include "common/Keyring.h"
#include "common/ProgramDir.h"
#include "common/SettingsFileReader.h"
#include "common/SettingsTexts.h"
#include "notify/NotifyTexts.h"

namespace sorvane {
namespace {

using Json = nlohmann::json;

// One table serves both directions: ReadHooks maps the JSON "kind" text to a WebhookKind and
// WebhookKindKey maps it back for ToJson, so a kind added here is read and written alike.
struct KindName {
    WebhookKind kind;
    const char* key;
};
constexpr KindName kKinds[] = {{WebhookKind::Generic, "generic"},
                               {WebhookKind::WeCom, "wecom"},
                               {WebhookKind::DingTalk, "dingtalk"},
                               {WebhookKind::Feishu, "feishu"}};

// A scheme from `schemes` followed by a host name.
bool IsUrl(const std::string& url, std::initializer_list<const char*> schemes) {
    for (const char* scheme : schemes) {
        const std::size_t n = std::strlen(scheme);
        if (url.compare(0, n, scheme) != 0) continue;
        const std::size_t hostEnd = url.find_first_of("/?#", n);
        const std::string host =
            url.substr(n, hostEnd == std::string::npos ? hostEnd : hostEnd - n);
        return !host.empty() && host[0] != ':' &&
               host.find_first_of(" \t\r\n") == std::string::npos;
    }
    return false;
}

// True for a JSON string whose first '@' is neither its first nor its last character; any
// non-string fails.
bool IsAddress(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    const std::size_t at = s.find('@');
    // No line breaks or angle brackets: the address goes into the mail's headers as it is.
    return at != std::string::npos && at > 0 && at + 1 < s.size() &&
           s.find_first_of("<>\r\n \t,") == std::string::npos;
}

// Reads one file's JSON into settings, naming the first key it cannot take.
class Reader {
public:
    // Holds references to `source` and `error`, so it must not outlive them; Parse uses it only as
    // a temporary.
    Reader(const std::string& source, std::string& error) : m_source(source), m_error(error) {}

    // Keys come in nlohmann::json's stored order, sorted by name by default, so with several bad
    // keys the error names the alphabetically first. Reading stops at the first failure with `s`
    // partly filled; Parse then throws it away.
    bool Read(const Json& doc, NotifySettings& s) {
        if (!doc.is_object()) return Fail(TextSettingsNotJson(m_source));
        for (const auto& [name, value] : doc.items()) {
            bool ok = true;
            if (name == "mail") {
                ok = ReadMail(value, s.mail, s.mailKeyring);
            } else if (name == "webhooks") {
                ok = ReadHooks(value, s.webhooks);
            } else if (name == "desktop") {
                ok = Flag(name, value, s.desktop);
            } else if (name == "daily_summary") {
                ok = Flag(name, value, s.rules.dailySummary);
            } else if (name == "all_causes") {
                ok = Flag(name, value, s.rules.allCauses);
            } else {
                return Fail(TextSettingsUnknownKey(m_source, name));
            }
            if (!ok) return false;
        }
        return true;
    }

private:
    // Every refusal passes through here, and reading stops after it, so `m_error` holds exactly
    // one message.
    bool Fail(std::string text) {
        m_error = std::move(text);
        return false;
    }
    bool Bad(const std::string& key, const std::string& expected) {
        return Fail(TextSettingsBadValue(m_source, key, expected));
    }
    // Only JSON true or false; 0, 1 or "true" are refused.
    bool Flag(const std::string& key, const Json& v, bool& out) {
        if (!v.is_boolean()) return Bad(key, TextSettingsTrueFalse());
        out = v.get<bool>();
        return true;
    }
    bool Text(const std::string& key, const Json& v, std::string& out) {
        if (!v.is_string()) return Bad(key, TextSettingsAnyText());
        out = v.get<std::string>();
        return true;
    }

    // Error keys carry the "mail." prefix. The required keys are checked only after every present
    // key has passed, so a bad or unknown key is reported before a missing one.
    bool ReadMail(const Json& v, MailSettings& mail, bool& inKeyring) {
        if (!v.is_object()) return Bad("mail", TextNotifyObject());
        for (const auto& [name, value] : v.items()) {
            const std::string key = "mail." + name;
            if (name == "url") {
                if (!value.is_string() ||
                    !IsUrl(value.get_ref<const std::string&>(), {"smtp://", "smtps://"}))
                    return Bad(key, TextNotifyMailUrl());
                mail.url = value.get<std::string>();
            } else if (name == "from") {
                if (!IsAddress(value)) return Bad(key, TextNotifyAddress());
                mail.from = value.get<std::string>();
            } else if (name == "to") {
                // A non-empty array is required, and the first element that is not an address
                // refuses the whole list.
                if (!value.is_array() || value.empty()) return Bad(key, TextNotifyAddressList());
                for (const Json& to : value) {
                    if (!IsAddress(to)) return Bad(key, TextNotifyAddressList());
                    mail.to.push_back(to.get<std::string>());
                }
            } else if (name == "user") {
                if (!Text(key, value, mail.user)) return false;
            } else if (name == "password") {
                if (!Text(key, value, mail.password)) return false;
            } else if (name == "keyring") {
                // Sets NotifySettings::mailKeyring; a password given beside it is kept, and Load
                // then skips the keyring lookup.
                if (!Flag(key, value, inKeyring)) return false;
            } else {
                return Fail(TextSettingsUnknownKey(m_source, key));
            }
        }
        for (const char* required : {"url", "from", "to"})
            if (!v.contains(required))
                return Fail(TextNotifyMissingKey(m_source, std::string("mail.") + required));
        return true;
    }

    // Each element is read into a fresh WebhookSettings and appended in array order; errors name
    // its index, as in "webhooks[1].kind". An absent "kind" leaves Generic.
    bool ReadHooks(const Json& v, std::vector<WebhookSettings>& hooks) {
        if (!v.is_array()) return Bad("webhooks", TextNotifyObjectList());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = "webhooks[" + std::to_string(i) + "]";
            const Json& hook = v[i];
            if (!hook.is_object()) return Bad(at, TextNotifyObject());
            WebhookSettings h;
            for (const auto& [name, value] : hook.items()) {
                const std::string key = at + "." + name;
                if (name == "url") {
                    if (!value.is_string() ||
                        !IsUrl(value.get_ref<const std::string&>(), {"http://", "https://"}))
                        return Bad(key, TextNotifyWebUrl());
                    h.url = value.get<std::string>();
                } else if (name == "kind") {
                    bool known = false;
                    for (const KindName& k : kKinds)
                        if (value.is_string() && value.get_ref<const std::string&>() == k.key) {
                            h.kind = k.kind;
                            known = true;
                        }
                    if (!known)
                        return Bad(key, TextSettingsOneOf(
                                            "\"generic\"、\"wecom\"、\"dingtalk\"、\"feishu\""));
                } else {
                    return Fail(TextSettingsUnknownKey(m_source, key));
                }
            }
            // IsUrl refuses an empty url, so an empty url here means the key was absent.
            if (h.url.empty()) return Fail(TextNotifyMissingKey(m_source, at + ".url"));
            hooks.push_back(std::move(h));
        }
        return true;
    }

    const std::string& m_source;
    std::string& m_error;
};

}  // namespace

// A value outside kKinds comes back as "generic".
const char* WebhookKindKey(WebhookKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k.key;
    return "generic";
}

// Empty when no config folder was resolved; otherwise the file name is appended directly to the
// folder path.
std::string NotifySettingsFile::DefaultPath() {
    const AppPaths paths = ResolveAppPaths(GetProgramDir());
    return paths.configDir.empty() ? std::string() : paths.configDir + NotifySettings::kFileName;
}

// `settings` is reset first, so a refused file leaves defaults. A password in the file wins: the
// keyring is asked only when "keyring" is set and the file gave none. A keyring failure does not
// refuse the file: Load still returns true, with the password empty and the reason in
// mailKeyringProblem.
bool NotifySettingsFile::Load(const std::string& path, NotifySettings& settings,
                              std::string& error) {
    settings = NotifySettings();
    std::string text;
    int code = 0;
    switch (SettingsFileReader::Read(path, text, code)) {
        case SettingsFileReader::Result::Missing:
            return true;  // nothing set: nothing sent
        case SettingsFileReader::Result::Failed:
            // `code` is the errno the reader reported.
            error = TextSettingsUnreadable(path, std::strerror(code));
            return false;
        case SettingsFileReader::Result::Read:
            break;
    }
    if (!Parse(text, path, settings, error)) return false;
    MailSettings& mail = settings.mail;
    if (settings.mailKeyring && mail.password.empty()) {
        std::string why;
        switch (Keyring::Lookup(kKeyringKind, kKeyringName, mail.password, &why)) {
            case Keyring::Result::Ok:
                break;
            case Keyring::Result::NotFound:
                settings.mailKeyringProblem = TextMailPasswordNotInKeyring();
                break;
            case Keyring::Result::Unavailable:
                settings.mailKeyringProblem = TextMailKeyringUnavailable(why);
                break;
        }
    }
    return true;
}

// Parsing runs without exceptions (third argument false), so malformed text yields a discarded
// value. The result is built in a local and moved into `settings` only once every key is accepted;
// on any failure `settings` stays default.
bool NotifySettingsFile::Parse(const std::string& text, const std::string& source,
                               NotifySettings& settings, std::string& error) {
    settings = NotifySettings();
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = TextSettingsNotJson(source);
        return false;
    }
    NotifySettings read;
    if (!Reader(source, error).Read(doc, read)) return false;
    settings = std::move(read);
    return true;
}

// Writes only keys Reader accepts, so parsing the output gives the same settings back. Mail
// appears only with a url; with the keyring flag, "keyring": true is written and the password
// never is. The three flags are always written, false included.
std::string NotifySettingsFile::ToJson(const NotifySettings& s) {
    Json doc = Json::object();
    if (s.HasMail()) {
        Json mail = {{"url", s.mail.url}, {"from", s.mail.from}, {"to", s.mail.to}};
        if (!s.mail.user.empty()) mail["user"] = s.mail.user;
        if (s.mailKeyring) {
            mail["keyring"] = true;
        } else if (!s.mail.password.empty()) {
            mail["password"] = s.mail.password;
        }
        doc["mail"] = mail;
    }
    if (!s.webhooks.empty()) {
        Json hooks = Json::array();
        for (const WebhookSettings& h : s.webhooks)
            hooks.push_back({{"url", h.url}, {"kind", WebhookKindKey(h.kind)}});
        doc["webhooks"] = hooks;
    }
    doc["desktop"] = s.desktop;
    doc["daily_summary"] = s.rules.dailySummary;
    doc["all_causes"] = s.rules.allCauses;
    // Two-space indent; error_handler_t::replace turns invalid UTF-8 into U+FFFD instead of
    // throwing, so one bad byte in a field cannot stop the save.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The keyring store runs before anything is written: if it fails the file stays as it was, and the
// GBK reason is turned into UTF-8 to match Save's other errors.
bool NotifySettingsFile::Save(const std::string& path, const NotifySettings& settings,
                              std::string& error) {
    if (settings.mailKeyring && !settings.mail.password.empty()) {
        std::string why;
        if (Keyring::Store(kKeyringKind, kKeyringName, settings.mail.password, &why) !=
            Keyring::Result::Ok) {
            error = GbkToUtf8(TextMailKeyringUnavailable(why));
            return false;
        }
    }
    const std::string text = ToJson(settings);
    std::error_code ec;
    // The config folder of a user who never set anything may not be there yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    AtomicFileWriter out(path);  // mkstemp: 0600 from the start
    if (!out.Open() || !out.Write(text.data(), text.size()) || !out.Commit()) {
        // When the writer recorded no errno, EIO's text is reported.
        error = path + ": " + std::strerror(out.Error() != 0 ? out.Error() : EIO);
        return false;
    }
    return true;
}

// Already in the requested place: true, nothing written. Moving out needs the password the keyring
// gave, so a recorded keyring problem refuses the move instead of writing the file without one.
// Moving in with no password: true, nothing to move. Otherwise Save does the move; out of the
// keyring, the entry is removed only after the file holds the password, so a failed write leaves
// it in place.
bool NotifySettingsFile::MovePassword(const std::string& path, bool intoKeyring,
                                      std::string& error) {
    NotifySettings settings;
    if (!Load(path, settings, error)) return false;
    MailSettings& mail = settings.mail;
    if (settings.mailKeyring == intoKeyring) return true;
    if (!intoKeyring && !settings.mailKeyringProblem.empty()) {
        error = settings.mailKeyringProblem;
        return false;
    }
    if (intoKeyring && mail.password.empty()) return true;
    settings.mailKeyring = intoKeyring;
    std::string why;
    if (!Save(path, settings, why)) {
        // Save reports UTF-8, while this method's error is GBK.
        error = Utf8ToGbk(why);
        return false;
    }
    if (!intoKeyring) Keyring::Remove(kKeyringKind, kKeyringName);
    return true;
}

// 0044 is the group and other read bits; either one counts. A path that cannot be stat'ed gives
// false.
bool NotifySettingsFile::OthersMayRead(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0044) != 0;
}

}  // namespace sorvane
