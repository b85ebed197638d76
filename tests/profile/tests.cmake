sorvane_add_test(NAME textfile_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EncodingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFileTest.cpp
  LIBS sorvane_core)

sorvane_add_test(NAME markup_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MarkupDocTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupEditTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupEscapeTest.cpp
  LIBS sorvane_core)
