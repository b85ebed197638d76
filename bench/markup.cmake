# SPDX-License-Identifier: GPL-3.0-or-later
# pugixml is the reference for the document parser; it is used here only.
find_package(pugixml REQUIRED)
sorvane_add_bench(NAME markup SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/markup_doc.cpp
  LIBS pugixml::pugixml)
