# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix, and the Debian package made from exactly
# that: CPack packs the install rules of every target, so an executable that gains its own
# install() line joins the package with nothing to add here.
#
# The layout is fixed (bin/, share/) because the program finds its resources relative to
# itself: <prefix>/bin/sorvane reads <prefix>/share/sorvane/.
set(SORVANE_APP_ID "test.sorvane.Sorvane")
set(SORVANE_DESKTOP_SRC "${PROJECT_SOURCE_DIR}/resources/desktop")

# Read-only resources; the empty profile is only a template, copied to the user's data
# folder on first start.
install(DIRECTORY
  "${PROJECT_SOURCE_DIR}/resources/skin"
  "${PROJECT_SOURCE_DIR}/resources/file"
  "${PROJECT_SOURCE_DIR}/resources/profile"
  DESTINATION share/sorvane)
# The marketplace's built-in values as a file to copy and edit (README: Install).
install(FILES "${PROJECT_SOURCE_DIR}/resources/site.json" DESTINATION share/sorvane)

if(TARGET sorvane)
  install(FILES "${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.desktop" DESTINATION share/applications)

  configure_file("${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/desktop/${SORVANE_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/desktop/${SORVANE_APP_ID}.metainfo.xml"
    DESTINATION share/metainfo)

  # One drawn icon; the bitmap sizes that menus and docks ask for are rendered from it.
  install(FILES "${SORVANE_DESKTOP_SRC}/sorvane.svg" DESTINATION share/icons/hicolor/scalable/apps)
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icon_pngs)
    foreach(size 16 32 48 64 128 256)
      set(png "${PROJECT_BINARY_DIR}/desktop/icons/${size}x${size}/sorvane.png")
      add_custom_command(OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/desktop/icons/${size}x${size}"
        COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${SORVANE_DESKTOP_SRC}/sorvane.svg"
        DEPENDS "${SORVANE_DESKTOP_SRC}/sorvane.svg"
        VERBATIM)
      list(APPEND icon_pngs "${png}")
      install(FILES "${png}" DESTINATION share/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(sorvane_icons ALL DEPENDS ${icon_pngs})
  else()
    message(WARNING "rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
  endif()
endif()

set(CPACK_PACKAGE_NAME "sorvane")
set(CPACK_PACKAGE_VENDOR "Sorvane")
set(CPACK_PACKAGE_CONTACT "Sorvane maintainers <maintainers@sorvane.test>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks whether a shop's items can be found by the marketplace search")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SORVANE_MAKER_URL}")
# The summary is the synopsis line; this is the extended description under it.
set(CPACK_PACKAGE_DESCRIPTION "Sorvane is a desktop tool for sellers on an online marketplace, with a Chinese
user interface. It keeps the seller accounts in a local profile, signs in to the
seller centre, downloads the items an account has on sale and checks every item
against the public search: possibly shielded, duplicate name, or normal.")
# Library dependencies come from what the binaries really link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are Chinese: without a CJK font they show boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
include(CPack)
