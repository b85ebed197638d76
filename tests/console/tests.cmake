# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME console_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteConsoleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotifyConsoleTest.cpp
  LIBS sorvane_core nlohmann_json::nlohmann_json PkgConfig::SQLITE3 PkgConfig::HTTPLIB)
add_dependencies(console_test sorvane-check)
set_property(TEST console_test APPEND PROPERTY ENVIRONMENT
  "SORVANE_CHECK=$<TARGET_FILE:sorvane-check>"
  "SORVANE_SYSTEMD_UNITS=${PROJECT_SOURCE_DIR}/contrib/systemd")
# No test reads the notify.json of the user who runs it.
set_property(TEST console_test APPEND PROPERTY ENVIRONMENT
  "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/console-config-none")

sorvane_add_test(NAME console_keyring_test KEYRING SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyringConsoleTest.cpp
  LIBS sorvane_core)
add_dependencies(console_keyring_test sorvane-check)
set_property(TEST console_keyring_test APPEND PROPERTY ENVIRONMENT
  "SORVANE_CHECK=$<TARGET_FILE:sorvane-check>")
