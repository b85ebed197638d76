# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence.
add_test(NAME spdx_test COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/spdx_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(spdx_test PROPERTIES TIMEOUT 60 LABELS licence)
