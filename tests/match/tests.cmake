sorvane_add_test(NAME match_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PatternMatcherTest.cpp
  LIBS sorvane_core)
