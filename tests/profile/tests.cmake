sorvane_add_test(NAME textfile_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EncodingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFileTest.cpp
  LIBS sorvane_core)
