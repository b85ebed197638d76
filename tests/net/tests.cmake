sorvane_add_test(NAME net_unit_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UrlTest.cpp
  LIBS sorvane_core)
