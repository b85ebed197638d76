# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix, and the Debian package made from exactly
# that: CPack packs the install rules of every target, so an executable that gains its own
# install() line joins the package with nothing to add here.
#
# The layout is fixed (bin/, share/) because the program finds its resources relative to
# itself: <prefix>/bin/sorvane reads <prefix>/share/sorvane/.
# The desktop entry, icons and metainfo share one id. Versions before 1.2 used
# test.sorvane.Sorvane; the metainfo names it as replaced, and the old files go with the
# old package on upgrade.
set(SORVANE_APP_ID "io.github.sorvane.Sorvane")
set(SORVANE_DESKTOP_SRC "${PROJECT_SOURCE_DIR}/resources/desktop")
set(SORVANE_DOC_DIR share/doc/sorvane)
set(CPACK_PACKAGE_CONTACT "Sorvane maintainers <maintainers@sorvane.test>")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(GZIP gzip REQUIRED)

# Read-only resources; the empty profile is only a template, copied to the user's data
# folder on first start.
install(DIRECTORY
  "${PROJECT_SOURCE_DIR}/resources/skin"
  "${PROJECT_SOURCE_DIR}/resources/file"
  "${PROJECT_SOURCE_DIR}/resources/profile"
  DESTINATION share/sorvane)
# The marketplace's built-in values as a file to copy and edit (README: Install).
install(FILES "${PROJECT_SOURCE_DIR}/resources/site.json" DESTINATION share/sorvane)

# The metainfo's releases come from CHANGELOG.md's version headings, newest first.
file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" release_headings REGEX "^## [^ ]+ \\([0-9-]+[ 0-9:]*\\)")
set(SORVANE_RELEASES "")
foreach(heading IN LISTS release_headings)
  string(REGEX REPLACE "^## ([^ ]+) \\(([0-9-]+)[ 0-9:]*\\).*" "    <release version=\"\\1\" date=\"\\2\"/>" line "${heading}")
  string(APPEND SORVANE_RELEASES "${line}\n")
endforeach()
string(STRIP "${SORVANE_RELEASES}" SORVANE_RELEASES)
set(SORVANE_RELEASES "    ${SORVANE_RELEASES}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")

# Documents: manual pages and the changelog compressed as Debian wants them (gzip -9n),
# the copyright file, a README for users, and the user's guide as a page for the browser.
set(doc_outputs)
foreach(page sorvane sorvane-check)
  configure_file("${PROJECT_SOURCE_DIR}/man/${page}.1" "${PROJECT_BINARY_DIR}/man/${page}.1" @ONLY)
  add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/man/${page}.1.gz"
    COMMAND "${GZIP}" -9nkf "${PROJECT_BINARY_DIR}/man/${page}.1"
    DEPENDS "${PROJECT_BINARY_DIR}/man/${page}.1"
    VERBATIM)
  list(APPEND doc_outputs "${PROJECT_BINARY_DIR}/man/${page}.1.gz")
  install(FILES "${PROJECT_BINARY_DIR}/man/${page}.1.gz" DESTINATION share/man/man1)
endforeach()

add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/doc/changelog.gz"
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py"
          "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_BINARY_DIR}/doc/changelog.gz"
          sorvane "${PROJECT_VERSION}" "${CPACK_PACKAGE_CONTACT}"
  DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py"
  VERBATIM)
list(APPEND doc_outputs "${PROJECT_BINARY_DIR}/doc/changelog.gz")
install(FILES "${PROJECT_BINARY_DIR}/doc/changelog.gz"
              "${PROJECT_SOURCE_DIR}/docs/package/copyright"
              "${PROJECT_SOURCE_DIR}/docs/package/README"
        DESTINATION ${SORVANE_DOC_DIR})
# lintian reads the reasons for the tags we accept from here.
install(FILES "${PROJECT_SOURCE_DIR}/docs/package/lintian-overrides"
        DESTINATION share/lintian/overrides RENAME sorvane)

# The guide is the program's help, so it lives with the other read-only resources, which
# must be there; the documents folder, which a system may leave out, only points to it.
find_program(CMARK_GFM cmark-gfm)
if(CMARK_GFM)
  set(guide_html "${PROJECT_BINARY_DIR}/doc/guide.zh_CN.html")
  add_custom_command(OUTPUT "${guide_html}"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/markdown_page.py" "${CMARK_GFM}"
            "${PROJECT_SOURCE_DIR}/docs/guide.zh_CN.md" "${guide_html}"
    DEPENDS "${PROJECT_SOURCE_DIR}/docs/guide.zh_CN.md" "${PROJECT_SOURCE_DIR}/cmake/markdown_page.py"
    VERBATIM)
  list(APPEND doc_outputs "${guide_html}")
  install(FILES "${guide_html}" DESTINATION share/sorvane/help)
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/doc/link")
  file(CREATE_LINK ../../sorvane/help/guide.zh_CN.html "${PROJECT_BINARY_DIR}/doc/link/guide.zh_CN.html" SYMBOLIC)
  install(FILES "${PROJECT_BINARY_DIR}/doc/link/guide.zh_CN.html" DESTINATION ${SORVANE_DOC_DIR})
else()
  message(WARNING "cmark-gfm not found: the user's guide is not built")
endif()
add_custom_target(sorvane_docs ALL DEPENDS ${doc_outputs})
if(TARGET sorvane AND CMARK_GFM)
  # A program directory of the build is complete: the guide beside the executable too.
  add_custom_command(TARGET sorvane_docs POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:sorvane>/help"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${guide_html}" "$<TARGET_FILE_DIR:sorvane>/help/"
    VERBATIM)
endif()

if(TARGET sorvane)
  install(FILES "${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.desktop" DESTINATION share/applications)

  configure_file("${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/desktop/${SORVANE_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/desktop/${SORVANE_APP_ID}.metainfo.xml"
    DESTINATION share/metainfo)

  # One drawn icon; the bitmap sizes that menus and docks ask for are rendered from it.
  # Its name before 1.2, `sorvane`, stays as a link to it: a launcher the user copied from
  # the old entry (to the desktop, to autostart) keeps its icon.
  set(icon_links "${PROJECT_BINARY_DIR}/desktop/icon-links")
  file(MAKE_DIRECTORY "${icon_links}")
  file(CREATE_LINK "${SORVANE_APP_ID}.svg" "${icon_links}/sorvane.svg" SYMBOLIC)
  file(CREATE_LINK "${SORVANE_APP_ID}.png" "${icon_links}/sorvane.png" SYMBOLIC)
  install(FILES "${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.svg" "${icon_links}/sorvane.svg"
          DESTINATION share/icons/hicolor/scalable/apps)
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icon_pngs)
    foreach(size 16 32 48 64 128 256)
      install(FILES "${icon_links}/sorvane.png" DESTINATION share/icons/hicolor/${size}x${size}/apps)
      set(png "${PROJECT_BINARY_DIR}/desktop/icons/${size}x${size}/${SORVANE_APP_ID}.png")
      add_custom_command(OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/desktop/icons/${size}x${size}"
        COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.svg"
        DEPENDS "${SORVANE_DESKTOP_SRC}/${SORVANE_APP_ID}.svg"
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks whether a shop's items can be found by the marketplace search")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SORVANE_MAKER_URL}")
# The summary is the synopsis line; this is the extended description under it.
set(CPACK_PACKAGE_DESCRIPTION "Sorvane is a desktop tool for sellers on an online marketplace, with a
Chinese user interface. It keeps the seller accounts in a local profile,
signs in to the seller centre, downloads the items an account has on sale
and checks every item against the public search: possibly shielded,
duplicate name, or normal. A console program runs the same check from a
timer.")
# Library dependencies come from what the binaries really link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are Chinese: without a CJK font they show boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
include(CPack)
