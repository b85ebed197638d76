# SPDX-License-Identifier: GPL-3.0-or-later
# SORVANE_SANITIZE: OFF, ON (AddressSanitizer and UndefinedBehaviorSanitizer) or thread
# (ThreadSanitizer, which cannot be combined with the other two).
if(SORVANE_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(SORVANE_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(_san)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
