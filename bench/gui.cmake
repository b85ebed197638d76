# SPDX-License-Identifier: GPL-3.0-or-later
# The check in the real windows against the same check over a list of plain data.
if(TARGET sorvane_gui)
  sorvane_add_bench(NAME gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiBench.cpp
    LIBS sorvane_gui sorvane_benchsupport)
endif()
