# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CurlShare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlEasy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpUrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestHeaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WireUrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageFetcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginSeller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerificationPage.cpp
)
