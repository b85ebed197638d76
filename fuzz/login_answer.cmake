# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME login_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_answer.cpp LIBS sorvane_core)
