# Where an installed program keeps its data.
sorvane_add_test(NAME app_paths_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppPathsTest.cpp
  LIBS sorvane_core LABELS install)
target_compile_definitions(app_paths_test PRIVATE
  SORVANE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
