# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_fuzz(NAME markup SOURCES ${CMAKE_CURRENT_LIST_DIR}/markup.cpp LIBS sorvane_core)
target_include_directories(fuzz_markup PRIVATE ${PROJECT_SOURCE_DIR}/tests)
