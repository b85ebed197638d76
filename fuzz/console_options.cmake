# SPDX-License-Identifier: GPL-3.0-or-later
# The console's options are parsed in the console program itself: its source is built in.
sorvane_add_fuzz(NAME console_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_options.cpp
  ${PROJECT_SOURCE_DIR}/src/console/ConsoleOptions.cpp LIBS sorvane_core)
