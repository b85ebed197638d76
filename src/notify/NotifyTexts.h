// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the messages and their delivery, UTF-8 (they leave the program so), and of
// the notify.json file's refusals, GBK like the other settings' texts.
#pragma once

#include <string>

#include "notify/RunReport.h"

namespace sorvane {

// Subjects; `account` UTF-8.
std::string TextAlertDroppedSubject(const std::string& account, int count);
std::string TextAlertFailedSubject(const std::string& account, RunFailure failure);
std::string TextAlertExplainedSubject(const std::string& account, int count);
std::string TextAlertSummarySubject(const std::string& account);
const std::string& TextAlertSampleSubject();
const std::string& TextAlertSampleBody();

// Body parts.
std::string TextAlertHeading(const std::string& account, const std::string& localTime);
const std::string& TextAlertDroppedHeading();
const std::string& TextAlertExplainedHeading();
const std::string& TextAlertDemoted();            // the verdict of a found item that fell
std::string TextAlertRanks(int before, int now);  // empty when neither is known
std::string TextAlertLink(const std::string& link);
std::string TextAlertEvidence(const std::string& path);
std::string TextAlertFailure(const std::string& failure);
std::string TextAlertCounts(const RunReport& report);
std::string TextAlertExplainedNotListed(const RunReport& report);
const std::string& TextAlertNothingDropped();

// Delivery, for the fronts.
std::string TextAlertChannelName(const std::string& channel);
std::string TextAlertSent(const std::string& channel, const std::string& target);
std::string TextAlertNotSent(const std::string& channel, const std::string& target, int attempts,
                             const std::string& answer);
// Why a message was not sent: the program closed before or while it was sent.
const std::string& TextAlertStopped();
// A test button's answer: whether the sample arrived, and what the other side said.
std::string TextAlertTestResult(bool sent, const std::string& answer);
const std::string& TextAlertTesting();
const std::string& TextAlertNoDesktop();  // no session bus to show a notification on

// notify.json (GBK, as the settings file's texts).
std::string TextNotifyMissingKey(const std::string& path, const std::string& key);
// The mail password kept in the keyring could not be had (GBK); `why` UTF-8, may be empty.
std::string TextMailKeyringUnavailable(const std::string& why);
std::string TextMailPasswordNotInKeyring();
const std::string& TextNotifyMailUrl();
const std::string& TextNotifyAddress();
const std::string& TextNotifyAddressList();
const std::string& TextNotifyWebUrl();
const std::string& TextNotifyObject();
const std::string& TextNotifyObjectList();

}  // namespace sorvane
