// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings that every front honours, from one file: settings.json in the config
// folder (AppPaths::configDir). A missing file, or a key it leaves out, gives the default;
// a file that cannot be read, is no JSON object, or holds a key or value this build does not
// take is refused as a whole, naming what is wrong, and the defaults stand. (The window's own
// state, its size, stays in its own file.)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace sorvane {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Every key at its default.
    Settings();

    // Reads `path` (UTF-8 JSON). False with Error() set; the settings are then the defaults.
    bool Load(const std::string& path);
    // Reads the text itself; `source` names it in errors.
    bool Parse(const std::string& text, const std::string& source);
    // Why the last Load failed (GBK, for the user); empty after a success.
    const std::string& Error() const { return m_error; }
    // The file Load read, or tried to; empty when these settings came from no file.
    const std::string& Path() const { return m_path; }

    // Sets the whole-number `key` in the file these settings came from, keeping everything
    // else the file holds, and replaces the file as a whole; these settings are then the
    // file's. False, with Error() set, when the key does not take the value, when the file as
    // it stands is refused (it is never written over), or when it cannot be written.
    bool Store(const std::string& key, std::int64_t value);

    // Writes one flag into the file at `path`, keeping every other key; the file is made
    // when missing. False with `error` (GBK) when the file is refused or cannot be written.
    static bool WriteFlag(const std::string& path, const std::string& key, bool value,
                          std::string& error);

    // The passwords are kept in the desktop keyring.
    bool Keyring() const { return Flag("keyring"); }

    // Days for which every verdict is kept in full.
    int HistoryDays() const { return static_cast<int>(Integer("history_days")); }
    // Places a found item may fall before it counts as demoted.
    int DemotionThreshold() const { return static_cast<int>(Integer("demotion_threshold")); }

    // By key, for a key of SettingKeys.cpp of that kind; the default for any other.
    std::int64_t Integer(const std::string& key) const;
    double Number(const std::string& key) const;
    const std::string& Text(const std::string& key) const;
    bool Flag(const std::string& key) const;

private:
    bool Read(const std::string& path);
    using Value = std::variant<std::int64_t, double, std::string, bool>;
    bool Refuse(std::string text);

    std::map<std::string, Value> m_values;
    std::string m_error;
    std::string m_path;
};

// The settings of this process, for the core's parts that honour one: each front puts what it
// read in place at its start, before any run begins. Every default until then.
Settings CurrentSettings();
void UseSettings(const Settings& settings);

}  // namespace sorvane
