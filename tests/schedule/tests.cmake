# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME schedule_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleTest.cpp
  LIBS sorvane_core)
