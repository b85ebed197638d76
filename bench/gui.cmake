# SPDX-License-Identifier: GPL-3.0-or-later
# The check and the download in the real windows against the same over a list of plain data
# and in the console.
if(TARGET sorvane_gui)
  sorvane_add_bench(NAME gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiBench.cpp
    LIBS sorvane_gui sorvane_benchsupport)
  target_compile_definitions(bench_gui PRIVATE
    SORVANE_CHECK_PROGRAM="$<TARGET_FILE:sorvane-check>")
  add_dependencies(bench_gui sorvane-check)
endif()
