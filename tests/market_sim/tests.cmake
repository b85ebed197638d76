# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME market_sim_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SimClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaultsTest.cpp
  LIBS sorvane_core)
# Requests are written with designated initializers; GCC 12 warns about every field left out.
target_compile_options(market_sim_test PRIVATE -Wno-missing-field-initializers)
