# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSRC=resources -DDST=program-dir -P StageResources.cmake
# Stages the shipped resources beside the executable. A profile already there is the
# user's own and is never overwritten by a rebuild.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f ${files})
  # The desktop entry, icon and metainfo are for an install, not for the program directory;
  # a site.json there would be the user's own, which a rebuild must not overwrite.
  if(f MATCHES "^desktop/" OR f STREQUAL "site.json")
    continue()
  endif()
  set(target "${DST}/${f}")
  if(f STREQUAL "profile/baobei.data" AND EXISTS "${target}")
    continue()
  endif()
  get_filename_component(dir "${target}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(f STREQUAL "profile/baobei.data")
    # It holds passwords in plain text: owner-only from the start.
    file(COPY_FILE "${SRC}/${f}" "${target}")
    file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE)
  else()
    file(COPY_FILE "${SRC}/${f}" "${target}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
