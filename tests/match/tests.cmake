# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME match_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PatternMatcherTest.cpp
  LIBS sorvane_core)
