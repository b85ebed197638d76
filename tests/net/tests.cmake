# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME net_unit_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UrlTest.cpp
  LIBS sorvane_core)
sorvane_add_test(NAME login_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoginSellerTest.cpp
  LIBS sorvane_core nlohmann_json::nlohmann_json)
sorvane_add_test(NAME net_fetch_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PageFetcherTest.cpp
  LIBS sorvane_core)
