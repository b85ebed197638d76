# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OnSalePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadWorker.cpp
)
