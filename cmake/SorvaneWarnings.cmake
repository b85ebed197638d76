# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings as errors on our own targets only; third-party headers come in as SYSTEM.
function(sorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O2 and above warns -Wrestrict inside libstdc++ for `"text" + std::string&&`
  # (GCC bug 105329): a Release build would fail on correct code. Still shown, not fatal.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
endfunction()
