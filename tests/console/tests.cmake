# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME console_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteConsoleTest.cpp
  LIBS sorvane_core nlohmann_json::nlohmann_json PkgConfig::SQLITE3)
add_dependencies(console_test sorvane-check)
set_property(TEST console_test APPEND PROPERTY ENVIRONMENT
  "SORVANE_CHECK=$<TARGET_FILE:sorvane-check>"
  "SORVANE_SYSTEMD_UNITS=${PROJECT_SOURCE_DIR}/contrib/systemd")
