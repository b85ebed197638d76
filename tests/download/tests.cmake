# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME download_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OnSalePageTest.cpp
  LIBS sorvane_core)
sorvane_add_test(NAME download_worker_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DownloadWorkerTest.cpp
  LIBS sorvane_core nlohmann_json::nlohmann_json)
