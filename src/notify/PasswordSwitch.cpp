// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/PasswordSwitch.h"

#include <filesystem>

#include "common/Settings.h"
#include "notify/NotifySettings.h"
#include "profile/AccountPasswords.h"
#include "profile/PasswordTexts.h"

namespace sorvane {
namespace {

// notify.json sits in the directory of settings.json: for a settingsPath of a/settings.json the
// result is a/ joined with NotifySettings::kFileName.
std::string NotifyPath(const std::string& settingsPath) {
    return (std::filesystem::path(settingsPath).parent_path() / NotifySettings::kFileName).string();
}

bool MoveAll(bool intoKeyring, const std::string& dataDir, const std::string& settingsPath,
             std::string& error, int& moved) {
    // Account passwords go first; when any of them stays behind, the mail password is not tried,
    // and `moved` counts account passwords only.
    if (!AccountPasswords(dataDir).MoveAll(intoKeyring, error, &moved)) return false;
    return NotifySettingsFile::MovePassword(NotifyPath(settingsPath), intoKeyring, error);
}

}  // namespace

bool PasswordSwitch::Set(bool intoKeyring, const std::string& dataDir,
                         const std::string& settingsPath, std::string& told) {
    int moved = 0;
    if (!MoveAll(intoKeyring, dataDir, settingsPath, told, moved)) return false;
    // The flag is written only after every password moved, so settings.json never names the
    // keyring while a password it covers is still elsewhere; reloading then puts the new flag in
    // use in this process.
    if (!Settings::WriteFlag(settingsPath, "keyring", intoKeyring, told)) return false;
    Settings settings;
    settings.Load(settingsPath);
    UseSettings(settings);
    told = intoKeyring ? TextPasswordsInKeyring(moved) : TextPasswordsInFile(moved);
    return true;
}

bool PasswordSwitch::Follow(const std::string& dataDir, const std::string& settingsPath,
                            std::string& error) {
    // With the files chosen there is nothing to follow.
    if (!CurrentSettings().Keyring()) return true;
    int moved = 0;
    return MoveAll(true, dataDir, settingsPath, error, moved);
}

}  // namespace sorvane
