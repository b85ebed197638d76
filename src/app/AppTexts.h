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
// A download's rows are shown, but the profile did not take them.
std::string ItemsNotStoredText(int items);

}  // namespace sorvane
