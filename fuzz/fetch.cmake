# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME fetch SOURCES ${CMAKE_CURRENT_LIST_DIR}/fetch.cpp LIBS sorvane_core)
