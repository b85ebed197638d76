# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_bench(NAME profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfileBench.cpp
  LIBS sorvane_benchsupport)
