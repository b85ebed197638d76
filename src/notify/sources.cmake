# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core: the message a run makes and where it goes.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AlertDelivery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MailChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotifySettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotifyTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordSwitch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebhookChannel.cpp
)
