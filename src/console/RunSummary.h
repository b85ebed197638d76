// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a run in words and numbers: the summary lines, the exit status and the alert's
// JSON, all from one AccountResult.
#pragma once

#include <string>
#include <vector>

#include "console/AccountResult.h"
#include "notify/AlertMessage.h"

namespace sorvane::console {

// Counts the verdicts and finds what dropped out or came back since `result.previous`.
void CompareWithPrevious(AccountResult& result);

// The summary lines (UTF-8): counts per verdict, then one line per changed item.
std::vector<std::string> SummaryLines(const AccountResult& result);

// 4 the site fit none of its file's shapes; else 1 something shielded or demoted; else 2
// something failed; else 0.
int AccountExitStatus(const AccountResult& result);

// The report the run's message is made from.
RunReport ReportOf(const AccountResult& result, const HistoryStore* history);
// The object the alert command reads: account, dropped, returned, demoted, failure, and the
// message's subject and text.
std::string AlertJson(const AccountResult& result, const AlertMessage& message);

// One verdict as a line of --json output.
std::string VerdictJsonLine(const std::string& gbkAccount, const RowRecord& record);

}  // namespace sorvane::console
