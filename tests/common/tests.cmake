# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME common_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GbkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodePageConverterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramDirTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteFileTest.cpp
  LIBS sorvane_core)
target_compile_definitions(common_test PRIVATE SORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
