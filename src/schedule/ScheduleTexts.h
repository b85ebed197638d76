// SPDX-License-Identifier: GPL-3.0-or-later
// What the schedule dialog says of a daily check, UTF-8 (the window converts it once).
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "record/HistoryStore.h"

namespace sorvane {

// The newest run the timer (or the crontab line) started, from an account's runs oldest
// first; null when it has none.
const HistoryRun* LastScheduledRun(const std::vector<HistoryRun>& runs);

// e.g. 2026-12-13 07:00 检测完毕：可能被屏蔽 1，检测失败 0，状态正常 5；提醒发送失败
// `alerts`: the account's messages, of any run.
std::string TextScheduledRun(const HistoryRun& run, const std::vector<AlertRecord>& alerts);
std::string TextNoScheduledRun();
// The local time of `when`, to the minute, with the day of the week.
std::string TextNextRun(std::time_t when);

// The dialog's reports: the units written and enabled, or written with no manager to
// enable them (then the crontab line that does the same follows), or removed.
std::string TextScheduleEnabled(const std::string& timer);
std::string TextScheduleNoManager();
std::string TextScheduleWriteFailed(const std::string& error);
std::string TextScheduleEnableFailed(const std::string& timer, const std::string& error);
std::string TextScheduleRemoved(const std::string& account);
// Removed where no manager runs: a crontab line the user added is theirs to remove.
std::string TextScheduleRemoveCrontab();
std::string TextScheduleNoProgram();

}  // namespace sorvane
