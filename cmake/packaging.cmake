# Installing like a desktop program, and the Debian package of it:
# `cpack -G DEB` in the build folder gives slingshot_<version>_<arch>.deb
# with both programs, the desktop entry, the icons, a manual page for each
# program, the AppStream metadata and the package's documents.

include(GNUInstallDirs)

# Where the project is published. Software centres show the screenshot
# from there, so a release sets the real address.
set(SLINGSHOT_HOMEPAGE "https://c-seed-4da7b8f8.example/slingshot" CACHE STRING
    "The project's web address, for the package and its AppStream metadata")
# The AppStream id: the project's domain reversed. It names the metadata
# file and must not change once software centres have seen it.
set(SLINGSHOT_APPSTREAM_ID "example.c_seed_4da7b8f8.slingshot" CACHE STRING "The AppStream component id")
set(SLINGSHOT_MAINTAINER "The slingshot developers <maintainers@users.noreply.c-seed-4da7b8f8.example>" CACHE STRING
    "The package's maintainer")
# The date of this version, from its entry at the head of the changelog
# (" -- maintainer  Tue, 22 Dec 2026 18:00:00 +0000"), for the metadata and
# the manual pages as 2026-12-22.
file(STRINGS data/changelog signoff LIMIT_COUNT 1
     REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9][0-9]? [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] ")
if(NOT signoff MATCHES ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "data/changelog: no dated sign-off line in its first entry")
endif()
set(year ${CMAKE_MATCH_3})
set(day ${CMAKE_MATCH_1})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
if(month LESS 0)
  message(FATAL_ERROR "data/changelog: '${CMAKE_MATCH_2}' is not a month")
endif()
math(EXPR month "${month} + 1")
foreach(part day month)
  if(${part} LESS 10)
    set(${part} "0${${part}}")
  endif()
endforeach()
set(SLINGSHOT_RELEASE_DATE "${year}-${month}-${day}")
set(SLINGSHOT_MAN_DATE "${SLINGSHOT_RELEASE_DATE}")

install(TARGETS slingshot slingshot-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/slingshot.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES data/icons/${size}x${size}/slingshot.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/icons/slingshot.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(metainfo "${CMAKE_CURRENT_BINARY_DIR}/data/${SLINGSHOT_APPSTREAM_ID}.metainfo.xml")
configure_file(data/slingshot.metainfo.xml.in "${metainfo}" @ONLY)
install(FILES "${metainfo}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are installed compressed, as Debian
# expects; -n keeps the time stamp out, so the same sources give the same
# bytes.
find_program(SLINGSHOT_GZIP gzip REQUIRED)
set(compressed)
foreach(page slingshot slingshot-render)
  configure_file(docs/man/${page}.1.in "${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1" @ONLY)
  list(APPEND compressed "${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1")
endforeach()
configure_file(data/changelog "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog" COPYONLY)
list(APPEND compressed "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog")
set(compressed_outputs)
foreach(file ${compressed})
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND "${SLINGSHOT_GZIP}" -9 -n -k -f "${file}"
    DEPENDS "${file}"
    VERBATIM)
  list(APPEND compressed_outputs "${file}.gz")
endforeach()
add_custom_target(slingshot_documents ALL DEPENDS ${compressed_outputs})
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/man/slingshot.1.gz" "${CMAKE_CURRENT_BINARY_DIR}/man/slingshot-render.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/copyright "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slingshot)
set(CPACK_PACKAGE_VENDOR "The slingshot developers")
set(CPACK_PACKAGE_CONTACT "${SLINGSHOT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration of the gravitational sling-shot effect")
# The long description, under the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A heavy body stays fixed, a planet circles it, and a probe launched at
exactly the escape speed passes close to the planet and leaves faster or
slower than it came. Four yes/no questions choose the run; the window then
draws the tracks, a magnified view of the encounter, four graphs against
time and a report that compares the probe's speed with the escape speed.

slingshot-render writes a run as a picture, an animated GIF or a table of
its figures, without a window.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SLINGSHOT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SLINGSHOT_HOMEPAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages, from the programs themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# And those a program loads only when it needs them (--speak's client).
get_property(loaded_later GLOBAL PROPERTY SLINGSHOT_PACKAGE_DEPENDS)
if(loaded_later)
  list(JOIN loaded_later ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
# On a Wayland desktop whose compositor draws no title bars (GNOME's), SDL
# draws the window's own through libdecor, which needs one of its plugins;
# without it the window has no title bar and no close button.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
