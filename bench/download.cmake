# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_bench(NAME download SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/download_run.cpp
  LIBS sorvane_benchsupport nlohmann_json::nlohmann_json)
