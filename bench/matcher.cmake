# The item-link matcher against std::regex and a bare PCRE2-JIT scan of the same page.
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
sorvane_add_bench(NAME matcher SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/match_list_page.cpp
  LIBS PkgConfig::PCRE2)
