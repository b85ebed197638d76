# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME check_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CheckRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoShopTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteGateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissDiagnosisTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RankTrendTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunSummaryTest.cpp
  LIBS sorvane_core PkgConfig::HTTPLIB)
sorvane_add_test(NAME check_scan_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SearchScannerTest.cpp
  LIBS sorvane_core)
