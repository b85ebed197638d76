// SPDX-License-Identifier: GPL-3.0-or-later
// A data folder as a seller's would stand after months of daily checks: the profile with the
// bench shop's account, and its history written straight into the database.
#pragma once

#include <string>

namespace sorvane::bench {

// `dataDir`/profile/baobei.data holding the account "bench" (password "pw") with the first
// `items` items of the bench shop.
void WriteShopProfile(const std::string& dataDir, int items);

// `runs` daily runs of the account's `items` items in `profileDir`'s history, the last one
// yesterday, written with plain SQL in one transaction (the store makes the file, so that
// `runs` 0 leaves an empty history). A few items change their verdict or rank each day, as a
// shop's would. Seconds taken.
double WriteShopHistory(const std::string& profileDir, int runs, int items);

}  // namespace sorvane::bench
