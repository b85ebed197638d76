# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME on_sale_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/on_sale_page.cpp LIBS sorvane_core)
