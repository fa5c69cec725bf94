# What `cmake --install` puts in place, and the .deb that `cpack` makes of it. The game finds its
# data as ../share/rigrally/assets from its executable, so any prefix works (see
# src/scenes/level/asset_paths.h).
include(GNUInstallDirs)

# Debian's place for a game's program is games/ (/usr/games, /usr/local/games: both on its PATH).
set(RR_INSTALL_BINDIR games CACHE STRING "Where the game's program is installed, under the prefix")
set(RR_APP_ID org.rigrally.RigRally)  # the desktop's name for the game (file names, metainfo)
set(RR_ICON_SIZES 16 24 32 48 64 128 256 512)

# The icons, drawn by the game's own code, and the manual page, written from its flag table.
set(RR_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(RR_ICON_FILES)
foreach(size IN LISTS RR_ICON_SIZES)
  list(APPEND RR_ICON_FILES ${RR_ICON_DIR}/${size}x${size}/apps/rigrally.png)
endforeach()
add_custom_command(OUTPUT ${RR_ICON_FILES}
  COMMAND draw_icons ${RR_ICON_DIR} ${RR_ICON_SIZES}
  DEPENDS draw_icons
  COMMENT "Drawing the game's icons")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/rigrally.6 ${CMAKE_BINARY_DIR}/rigrally.6.gz
  COMMAND write_man_page ${CMAKE_BINARY_DIR}/rigrally.6
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/rigrally.6
  DEPENDS write_man_page
  COMMENT "Writing the manual page")
# The copyright file of the package: the game's licence, then what it links.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E cat ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES > ${CMAKE_BINARY_DIR}/copyright
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES
          ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(rr_desktop_files ALL DEPENDS ${RR_ICON_FILES} ${CMAKE_BINARY_DIR}/rigrally.6.gz
                                             ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz)

install(TARGETS rigrally RUNTIME DESTINATION ${RR_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rigrally/assets
        PATTERN README.md EXCLUDE)
install(FILES packaging/rigrally.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${RR_APP_ID}.desktop)
install(FILES packaging/rigrally.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${RR_APP_ID}.metainfo.xml)
install(DIRECTORY ${RR_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/rigrally.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack: a .deb for Debian 12 and its kin, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rigrally)
set(CPACK_PACKAGE_VENDOR "The Rig Rally developers")
set(CPACK_PACKAGE_CONTACT "Rig Rally developers <dev@rigrally.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade truck racing over stunt tracks")
set(CPACK_PACKAGE_DESCRIPTION
    "Drive a heavy truck over stunt tracks against opponent trucks and a running
clock, collect coins, unlock four themed maps of levels and a free stunt map,
and buy further trucks in the garage. Plays with the keyboard, a game
controller, the mouse or a touch screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is not a linked library: the fallback font, and a GL driver for the window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
