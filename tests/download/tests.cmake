sorvane_add_test(NAME download_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OnSalePageTest.cpp
  LIBS sorvane_core)
