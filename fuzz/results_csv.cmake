# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME results_csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_csv.cpp LIBS sorvane_core)
