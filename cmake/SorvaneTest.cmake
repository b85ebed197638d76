# SPDX-License-Identifier: GPL-3.0-or-later
# One helper registers every test executable with CTest.
#   sorvane_add_test(NAME name SOURCES a.cpp b.cpp [LIBS ...] [QT] [KEYRING] [LABELS ...])
# KEYRING runs it under tests/support/with-keyring.
# GoogleTest executables get gtest_main unless QT is given (Qt Test brings its own main).
find_package(GTest REQUIRED)

set(SORVANE_LSAN_SUPP "${PROJECT_SOURCE_DIR}/tests/lsan.supp")
set(SORVANE_TEST_ENV
  "LSAN_OPTIONS=suppressions=${SORVANE_LSAN_SUPP}:print_suppressions=0"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp"
  "QT_QPA_PLATFORM=offscreen"
  "MARKET_SIM=$<TARGET_FILE:market-sim>"
  "http_proxy="
  "HTTP_PROXY="
  "https_proxy="
  "HTTPS_PROXY="
  "no_proxy="
  "SORVANE_SITE="
)

function(sorvane_add_test)
  cmake_parse_arguments(T "QT;KEYRING" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  sorvane_warnings(${T_NAME})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} sorvane_testsupport)
  if(NOT T_QT)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main GTest::gmock)
  endif()
  add_dependencies(${T_NAME} market-sim)
  if(T_KEYRING)
    # A session bus and a keyring of the test's own, never the user's.
    add_test(NAME ${T_NAME}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-keyring $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${SORVANE_TEST_ENV}"
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
endfunction()
