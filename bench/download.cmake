sorvane_add_bench(NAME download SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/download_matcher.cpp
  LIBS sorvane_benchsupport benchmark::benchmark_main)
