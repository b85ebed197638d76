# SPDX-License-Identifier: GPL-3.0-or-later
# Where an installed program keeps its data, and the install itself.
sorvane_add_test(NAME app_paths_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppPathsTest.cpp
  LIBS sorvane_core LABELS install)
target_compile_definitions(app_paths_test PRIVATE
  SORVANE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")

# The install checks drive the installed window program from a shell script.
if(TARGET sorvane)
  foreach(case files validate start cli deb)
    if(case STREQUAL "deb")
      set(name package_deb)
      set(labels "install;package")
    else()
      set(name install_${case})
      set(labels install)
    endif()
    add_test(NAME ${name}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${case} ${PROJECT_BINARY_DIR}
              ${PROJECT_VERSION})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${SORVANE_TEST_ENV};CMAKE=${CMAKE_COMMAND};CPACK=${CMAKE_CPACK_COMMAND}"
      SKIP_RETURN_CODE 77
      TIMEOUT 300
      LABELS "${labels}")
  endforeach()
endif()
