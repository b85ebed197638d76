// SPDX-License-Identifier: GPL-3.0-or-later
// One account's turn: download its items when asked, check them (all, or those whose last
// verdict failed), and compare the verdicts with the history's previous ones.
#pragma once

#include <string>
#include <vector>

#include "console/AccountResult.h"
#include "console/ConsoleContext.h"
#include "profile/ProfileRecords.h"

namespace sorvane::console {

class AccountCheck {
public:
    AccountCheck(ConsoleContext& context, std::string gbkAccount);

    AccountResult Run();

private:
    // False when the run cannot go on to the check (failure or interruption noted).
    bool Download(const std::string& password, std::vector<ItemRecord>& items);
    // The password the keyring keeps for the account; false, with the failure noted and
    // said, when there is no keyring to ask or it has none.
    bool KeyringPassword(std::string& password);
    void Check(const std::vector<ItemRecord>& items, const std::vector<int>& rows);
    // What started the run, as the history keeps it.
    std::string TriggerName() const;
    void RecordFailedRun();

    ConsoleContext& m_context;
    AccountResult m_result;
};

}  // namespace sorvane::console
