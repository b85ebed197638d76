# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings as errors on our own targets only; third-party headers come in as SYSTEM.
function(sorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
