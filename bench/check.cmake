# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_bench(NAME check SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckBench.cpp
  LIBS sorvane_benchsupport)
