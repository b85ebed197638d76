# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EvidenceStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryPruner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistorySchema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsCsv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Verdict.cpp
)
