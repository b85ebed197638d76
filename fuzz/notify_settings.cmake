# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME notify_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/notify_settings.cpp LIBS sorvane_core)
