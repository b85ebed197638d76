# Sources of this module in sorvane_core.
target_sources(sorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EvidenceStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Verdict.cpp
)
