# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME textfile_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EncodingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFileTest.cpp
  LIBS sorvane_core)

sorvane_add_test(NAME markup_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MarkupDocTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupEditTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupEscapeTest.cpp
  LIBS sorvane_core)

sorvane_add_test(NAME profile_store_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProfileStoreTest.cpp
  LIBS sorvane_core)
target_compile_definitions(profile_store_test PRIVATE
  SORVANE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")

sorvane_add_test(NAME profile_lock_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProfileLockTest.cpp
  LIBS sorvane_core)

sorvane_add_test(NAME profile_items_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProfileItemsTest.cpp
  LIBS sorvane_core)


sorvane_add_test(NAME keyring_test KEYRING SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeyringTest.cpp
  LIBS sorvane_core)

sorvane_add_test(NAME keyring_unreachable_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeyringUnreachableTest.cpp
  LIBS sorvane_core)
set_property(TEST keyring_unreachable_test APPEND PROPERTY ENVIRONMENT
  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/sorvane-no-bus")
