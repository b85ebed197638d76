# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AtomicFileWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharsetTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodePageFromName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EncodingDetection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFile.cpp)
