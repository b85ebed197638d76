# SPDX-License-Identifier: GPL-3.0-or-later
# The item-link matcher against std::regex and a bare PCRE2-JIT scan of the same page (PCRE2
# is found by the top-level CMakeLists.txt).
sorvane_add_bench(NAME matcher SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/match_list_page.cpp
  LIBS PkgConfig::PCRE2)
