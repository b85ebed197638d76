// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "common/AtomicFileWriter.h"
#include "common/SettingKeys.h"
#include "common/SettingsFileReader.h"
#include "common/SettingsTexts.h"

namespace sorvane {
namespace {

// Guards Current(), the settings the program uses, for CurrentSettings and UseSettings.
std::mutex g_currentLock;

// Holds every default until UseSettings replaces it.
Settings& Current() {
    static Settings current;
    return current;
}

// The default of a key as the value it holds.
auto DefaultOf(const SettingKey& key) {
    using Value = std::variant<std::int64_t, double, std::string, bool>;
    // Integer truncates the double default toward zero; Flag leaves the switch and becomes true
    // for any nonzero defaultNumber.
    switch (key.kind) {
        case SettingKey::Kind::Integer:
            return Value(static_cast<std::int64_t>(key.defaultNumber));
        case SettingKey::Kind::Number:
            return Value(key.defaultNumber);
        case SettingKey::Kind::Text:
            return Value(key.defaultText);
        case SettingKey::Kind::Flag:
            break;
    }
    return Value(key.defaultNumber != 0);
}

std::string Expected(const SettingKey& key) {
    switch (key.kind) {
        case SettingKey::Kind::Integer:
            return TextSettingsWholeNumber(static_cast<long long>(key.min),
                                           static_cast<long long>(key.max));
        case SettingKey::Kind::Number:
            return TextSettingsNumber(key.min, key.max);
        case SettingKey::Kind::Text: {
            if (key.choices.empty()) return TextSettingsAnyText();
            // Each choice is put in double quotes, with the separator before every choice but the
            // first.
            std::string list;
            for (const std::string& choice : key.choices)
                list += (list.empty() ? "\"" : "、\"") + choice + "\"";
            return TextSettingsOneOf(list);
        }
        case SettingKey::Kind::Flag:
            break;
    }
    return TextSettingsTrueFalse();
}

}  // namespace

// Every known key starts at its default, so the accessors find each one even when the file names
// none.
Settings::Settings() {
    for (const SettingKey& key : KnownSettingKeys()) m_values[key.name] = DefaultOf(key);
}

// Resets to all defaults but keeps the path, then records `text` as the error, so a refused file
// leaves none of its values in use.
bool Settings::Refuse(std::string text) {
    std::string path = std::move(m_path);
    *this = Settings();
    m_path = std::move(path);
    m_error = std::move(text);
    return false;
}

bool Settings::Load(const std::string& path) {
    const bool loaded = Read(path);
    m_path = path;
    return loaded;
}

// A throwaway Settings checks the file first, so only a file this build accepts, or no file at
// all, is rewritten. The file is then read again as raw JSON, so every key already there is kept
// and only `key` changes.
bool Settings::WriteFlag(const std::string& path, const std::string& key, bool value,
                         std::string& error) {
    Settings current;
    if (!current.Read(path)) {
        // A file this build refuses is not rewritten: the user's other keys would go.
        error = current.Error();
        return false;
    }
    std::string text;
    int code = 0;
    nlohmann::json doc = nlohmann::json::object();
    // Parsing throws no exceptions; with no file the document stays an empty object.
    if (SettingsFileReader::Read(path, text, code) == SettingsFileReader::Result::Read)
        doc = nlohmann::json::parse(text, nullptr, false);
    doc[key] = value;
    const std::string out = doc.dump(2) + "\n";
    std::error_code ec;
    // A failure to create the folder is ignored here, since the writer's own failure reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    AtomicFileWriter file(path);
    if (!file.Open() || !file.Write(out.data(), out.size()) || !file.Commit()) {
        // When the writer recorded no error number, the text for EIO is used.
        error = TextSettingsUnwritable(path, std::strerror(file.Error() != 0 ? file.Error() : EIO));
        return false;
    }
    return true;
}

// m_path is set before the switch so Refuse, which keeps the path, names the right file. A missing
// file resets to defaults and counts as success.
bool Settings::Read(const std::string& path) {
    std::string text;
    int code = 0;
    m_path = path;
    switch (SettingsFileReader::Read(path, text, code)) {
        case SettingsFileReader::Result::Missing:
            *this = Settings();
            m_path = path;
            return true;  // no file: every default
        case SettingsFileReader::Result::Failed:
            return Refuse(TextSettingsUnreadable(path, std::strerror(code)));
        case SettingsFileReader::Result::Read:
            break;
    }
    return Parse(text, path);
}

// The file is read fresh instead of trusted from memory. A file that now fails Parse leaves this
// object refused and the disk untouched. Example: Store("history_days", 0) builds a document that
// fails the 1-36500 range in next.Parse, so m_error is set and nothing is written.
bool Settings::Store(const std::string& key, std::int64_t value) {
    const std::string path = m_path;
    // The file as it is now: another program, or the user, may have changed it since.
    std::string text;
    int code = 0;
    nlohmann::json doc = nlohmann::json::object();
    switch (SettingsFileReader::Read(path, text, code)) {
        case SettingsFileReader::Result::Missing:
            break;
        case SettingsFileReader::Result::Failed:
            return Refuse(TextSettingsUnreadable(path, std::strerror(code)));
        case SettingsFileReader::Result::Read:
            if (!Parse(text, path)) return false;  // refused as it stands: left as it is
            doc = nlohmann::json::parse(text, nullptr, false);
            break;
    }
    doc[key] = value;
    const std::string updated = doc.dump(2) + "\n";
    // What is written must read back as it will be read.
    Settings next;
    next.m_path = path;
    // On success `next` replaces this object after the write, so memory ends up holding exactly
    // the written values and no error.
    if (!next.Parse(updated, path)) {
        m_error = next.m_error;
        return false;
    }
    // The config folder of an installed program may not be there before its first setting.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    AtomicFileWriter writer(path);
    if (!(writer.Open() && writer.Write(updated.data(), updated.size()) && writer.Commit())) {
        m_error =
            TextSettingsUnwritable(path, std::strerror(writer.Error() != 0 ? writer.Error() : EIO));
        return false;
    }
    *this = std::move(next);
    return true;
}

// Starts from defaults and gathers values in a copy that is moved in only after every key passes,
// so one bad key refuses the whole file.
bool Settings::Parse(const std::string& text, const std::string& source) {
    std::string path = std::move(m_path);
    *this = Settings();
    m_path = std::move(path);
    // No exceptions: a text that is no JSON comes back discarded.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Refuse(TextSettingsNotJson(source));
    std::map<std::string, Value> values = m_values;
    for (const auto& [name, value] : doc.items()) {
        const SettingKey* key = FindSettingKey(name);
        // Any key this build does not know, such as a misspelled "history_day", refuses the file.
        if (key == nullptr) return Refuse(TextSettingsUnknownKey(source, name));
        bool ok = false;
        switch (key->kind) {
            case SettingKey::Kind::Integer:
                // Only JSON integers pass: 20.0 is a floating-point number and is refused.
                if (value.is_number_integer()) {
                    // Read as what it is, so that a huge unsigned never wraps into range.
                    const double number = value.is_number_unsigned()
                                              ? static_cast<double>(value.get<std::uint64_t>())
                                              : static_cast<double>(value.get<std::int64_t>());
                    // Example: 18446744073709551615 reads as about 1.8e19, above any max. Read as
                    // signed it would give -1, which could fall in range.
                    ok = number >= key->min && number <= key->max;
                    if (ok) values[name] = static_cast<std::int64_t>(number);
                }
                break;
            case SettingKey::Kind::Number:
                if (value.is_number()) {
                    const double number = value.get<double>();
                    ok = number >= key->min && number <= key->max;
                    if (ok) values[name] = number;
                }
                break;
            case SettingKey::Kind::Text:
                if (value.is_string()) {
                    const auto& textValue = value.get_ref<const std::string&>();
                    // With no choices any string passes; otherwise the text must equal one choice
                    // exactly.
                    ok = key->choices.empty();
                    for (const std::string& choice : key->choices) ok = ok || choice == textValue;
                    if (ok) values[name] = textValue;
                }
                break;
            case SettingKey::Kind::Flag:
                // Only true and false pass; 0 and 1 are refused.
                ok = value.is_boolean();
                if (ok) values[name] = value.get<bool>();
                break;
        }
        if (!ok) return Refuse(TextSettingsBadValue(source, name, Expected(*key)));
    }
    m_values = std::move(values);
    return true;
}

// A missing key or a value of another kind reads as 0, as the other accessors give 0, an empty
// string or false.
std::int64_t Settings::Integer(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return 0;
    if (const auto* value = std::get_if<std::int64_t>(&it->second)) return *value;
    return 0;
}

double Settings::Number(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return 0;
    if (const auto* value = std::get_if<double>(&it->second)) return *value;
    return 0;
}

const std::string& Settings::Text(const std::string& key) const {
    // The empty string is static, so the reference returned for a missing key outlives the call.
    static const std::string kNone;
    const auto it = m_values.find(key);
    if (it == m_values.end()) return kNone;
    if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    return kNone;
}

bool Settings::Flag(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return false;
    if (const auto* value = std::get_if<bool>(&it->second)) return *value;
    return false;
}

// Returns a copy taken under the lock, so the caller reads it while other threads may call
// UseSettings.
Settings CurrentSettings() {
    std::lock_guard<std::mutex> lock(g_currentLock);
    return Current();
}

// Replaces the shared settings whole under the same lock, so a reader gets either the old set or
// the new one, never a mix.
void UseSettings(const Settings& settings) {
    std::lock_guard<std::mutex> lock(g_currentLock);
    Current() = settings;
}

}  // namespace sorvane
