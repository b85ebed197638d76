# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME site_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/site_file.cpp LIBS sorvane_core)
