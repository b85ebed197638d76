# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CheckRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LastResults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissDiagnosis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RankTrend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteProbe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteTestTexts.cpp
)
