// SPDX-License-Identifier: GPL-3.0-or-later
// The download's texts (GBK), shared by every front.
#pragma once

#include <string>

#include "net/LoginSeller.h"

namespace sorvane {

std::string TextPreparingLogin(const std::string& name);
std::string TextLoginRefused(const std::string& name);
std::string TextLoginUnreachable(const std::string& name);
std::string TextLoginServerError(const std::string& name);
std::string TextLoginVerification(const std::string& name);
std::string TextLoginTooLarge(const std::string& name);
// The text of a failed login, by its cause.
std::string TextLoginFailed(LoginOutcome outcome, const std::string& name);
std::string TextLoginSucceeded(const std::string& name);
std::string TextPageProgress(int page);
std::string TextPageFailed(int page);
std::string TextListUnreadable();
std::string TextClearFailed();
std::string TextPagesFailed(int pages);
std::string TextItemsNotRead(int total, int notRead);
std::string TextItemsUnsaved(int count);
std::string TextItemsWithoutId(int count);
// Before signing in: the profile's lock is kept by another program, or a file or folder the
// save needs takes no writing (paths UTF-8, as the system gives them).
std::string TextProfileLockBusy(const std::string& lockPath);
std::string TextProfileNotWritable(const std::string& path, int error);
std::string TextItemsStored(int count);

}  // namespace sorvane
