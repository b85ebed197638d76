# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core: the daily check's timer, service and crontab line.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DailySchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserManager.cpp
)
