# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME settings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp LIBS sorvane_core)
