# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME history_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_file.cpp LIBS sorvane_core)
