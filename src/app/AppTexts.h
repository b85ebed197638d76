// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' fixed texts in GBK, for the message boxes and the status line.
#pragma once

#include <string>

namespace sorvane {

const std::string& NameTooShortText();  // add dialog: name of 4 bytes or fewer
const std::string& NotGbkText();        // add dialog: a character GBK cannot hold
const std::string& SaveFailedText();    // add or remove could not write the profile
const std::string& NoShopkeeperText();  // Download with no account selected
const std::string& HelpText();          // the status line at start-up
// Add dialog: the name exists; replace its password?
std::string ReplacePasswordText(const std::string& name);
// Remove: the account and how many stored items go with it.
std::string RemoveQuestionText(const std::string& name, int items);
// Closing while a download or check runs.
const std::string& QuitWhileRunningText();
// Export.
std::string ExportFailedText(const std::string& reason);
std::string ExportDoneText(int rows, const std::string& path);
// No row reads 检测失败.
const std::string& NoFailedRowsText();
// The desktop opened no browser (or viewer) for `url`.
std::string NoBrowserText(const std::string& url);
// An account's list opens on its last results, the newest from `localTime`; `dropped` of
// them shielded or demoted.
std::string LastResultsText(const std::string& localTime, int dropped);
// The demotion threshold must be a whole number from `min` to `max`.
std::string DemotionPlacesText(long long min, long long max);
// What a check of some rows only is about to do, on the status line.
std::string CheckTickedText(int rows);  // the ticked rows
std::string CheckRestText(int rows);    // the rows a stopped check left
// The user's guide is not where the install put it; `path` in platform bytes.
std::string GuideMissingText(const std::string& path);
// A download's rows are shown, but the profile did not take them.
std::string ItemsNotStoredText(int items);
// 提醒设置: no config folder to save in; the save failed; a refused file is replaced on save;
// a test button with nothing to send on.
const std::string& NoConfigFolderText();
std::string NotifySaveFailedText(const std::string& reason);
const std::string& NotifyFileReplacedText();
const std::string& NoMailServerText();
const std::string& NoHookChosenText();

}  // namespace sorvane
