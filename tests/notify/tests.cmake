# SPDX-License-Identifier: GPL-3.0-or-later
sorvane_add_test(NAME notify_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlertMessageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotifySettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelTest.cpp
  LIBS sorvane_core nlohmann_json::nlohmann_json PkgConfig::HTTPLIB)
