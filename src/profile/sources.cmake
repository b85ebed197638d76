# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccountPasswords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharsetTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodePageFromName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadJournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElementIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EncodingDetection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntityLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntityTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupDocFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupEscape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFile.cpp)
