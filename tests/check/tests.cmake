sorvane_add_test(NAME check_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HasDuplicateNameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckWorkerTest.cpp
  LIBS sorvane_core PkgConfig::HTTPLIB)
