# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_bench(NAME fetch SOURCES ${CMAKE_CURRENT_LIST_DIR}/FetchBench.cpp
  LIBS sorvane_benchsupport)
