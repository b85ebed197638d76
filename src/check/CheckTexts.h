// SPDX-License-Identifier: GPL-3.0-or-later
// The check's texts (GBK), shared by every front.
#pragma once

#include <cstdint>
#include <string>

#include "check/SearchScanner.h"

namespace sorvane {

const std::string& TextCheckingItem();  // status line prefix, followed by the item name
const std::string& TextUnderCheck();    // the row's status while its search runs
const std::string& TextCheckStopped();  // status line after a stop
const std::string& TextCheckFinished();
const std::string& TextEmptyList();
// The site answered several searches in a row with something that is no search answer;
// `reason` is the last one's (TextSearchFailed).
std::string TextSearchRefused(const std::string& reason);
// Why a search gave no evidence: a failed row's reason.
std::string TextSearchFailed(SearchFailure failure, std::uint32_t status);
const std::string& TextItemWithoutId();  // a failed row's reason: nothing to look for
// How a found item moved since its previous rank (GBK): ↑3, ↓35, 持平, 新 for a first rank,
// empty when it is not found now.
std::string TextRankChange(int rank, int previousRank);
// Why a missed item's own page told nothing of it (the cause stays unknown).
std::string TextItemPageFailed(std::uint32_t status);  // not fetched; status -1: no reply
const std::string& TextItemPageUnreadable();           // fetched, but no page of that item

}  // namespace sorvane
