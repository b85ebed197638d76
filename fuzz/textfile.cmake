# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME textfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/textfile.cpp LIBS sorvane_core)
