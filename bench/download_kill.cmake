# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_bench(NAME download_kill SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/download_kill.cpp
  LIBS sorvane_benchsupport nlohmann_json::nlohmann_json)
