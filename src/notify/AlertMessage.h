// SPDX-License-Identifier: GPL-3.0-or-later
// The message a run makes for the seller: a subject and a body in Chinese, the same from
// both fronts and on every channel. It leaves the program as UTF-8 (mail, web hooks, the
// desktop, the alert command's JSON), so it is made in UTF-8 here, not GBK.
#pragma once

#include <string>

#include "notify/RunReport.h"

namespace sorvane {

// What the seller asked to hear of (notify.json).
struct AlertRules {
    bool allCauses = false;     // list items missing for a cause of their own, too
    bool dailySummary = false;  // a message after every run, even with nothing to report
};

struct AlertMessage {
    std::string account;  // UTF-8
    std::string subject;  // UTF-8, one line
    std::string text;     // UTF-8, lines ended by '\n'
};

// Whether the run is worth a message under `rules`: an item shielded or demoted, a failed
// run, a newly explained miss when all causes are asked for, or any run when a daily
// summary is. False leaves `message` as it was.
bool ComposeAlert(const RunReport& report, const AlertRules& rules, AlertMessage& message);

// The message that a settings page's test button sends.
AlertMessage SampleAlert();

// The run as a JSON object (the generic web hook's body): account, subject, text, items,
// counts, failure.
std::string AlertRunJson(const RunReport& report, const AlertMessage& message);

}  // namespace sorvane
