# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_bench(NAME market_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/MarketSimBench.cpp
  LIBS sorvane_benchsupport nlohmann_json::nlohmann_json)
