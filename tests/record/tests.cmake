# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME record_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EvidenceStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsCsvTest.cpp
  LIBS sorvane_core PkgConfig::SQLITE3)
sorvane_add_test(NAME record_run_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRunTest.cpp
  LIBS sorvane_core)
