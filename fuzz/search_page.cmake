# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME search_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_page.cpp LIBS sorvane_core)
