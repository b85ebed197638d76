# SPDX-License-Identifier: GPL-3.0-or-later
# The windows, driven offscreen; only when the GUI is built.
if(TARGET sorvane_gui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  set(CMAKE_AUTOMOC ON)
  sorvane_add_test(NAME app_test QT TIMEOUT 600 SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.h
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EndToEndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HistoryChartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultsWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlertWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SiteWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../console/ConsoleProcess.cpp
    LIBS sorvane_gui Qt6::Test nlohmann_json::nlohmann_json)
  # The timer's run is sorvane-check's own; no test reads the notify.json of its user.
  add_dependencies(app_test sorvane-check)
  set_property(TEST app_test APPEND PROPERTY ENVIRONMENT
    "SORVANE_CHECK=$<TARGET_FILE:sorvane-check>"
    "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/app-config-none")
  sorvane_add_test(NAME keyring_window_test QT KEYRING SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/KeyringWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.h
    LIBS sorvane_gui Qt6::Test)
  target_compile_definitions(keyring_window_test PRIVATE
    SORVANE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources"
    SORVANE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
  target_compile_definitions(app_test PRIVATE
    SORVANE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources"
    SORVANE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
endif()
