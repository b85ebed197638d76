# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtomicFileWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gbk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keyring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodePageConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GbkTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramDir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFileReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActiveSite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Site.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteFileReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteFileTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteLocator.cpp
)
