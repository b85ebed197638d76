# SPDX-License-Identifier: GPL-3.0-or-later
# A long history against an empty one, and the console's check against the core's.
sorvane_add_bench(NAME history SOURCES ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp
  LIBS sorvane_benchsupport PkgConfig::SQLITE3)
target_compile_definitions(bench_history PRIVATE
  SORVANE_CHECK_PROGRAM="$<TARGET_FILE:sorvane-check>")
add_dependencies(bench_history sorvane-check)
if(TARGET sorvane)
  target_compile_definitions(bench_history PRIVATE
    SORVANE_WINDOW_PROGRAM="$<TARGET_FILE:sorvane>")
  add_dependencies(bench_history sorvane)
endif()
