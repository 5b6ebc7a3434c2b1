# What `cmake --install` puts under the prefix besides the player (installed
# beside its target in the top CMakeLists.txt), and the Debian package CPack
# makes of it. The stand-in, the tests and the benchmarks are not installed.

install(FILES ${PROJECT_SOURCE_DIR}/share/applications/io.github.velmo.Velmo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/metainfo/io.github.velmo.Velmo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# Debian wants the manual page and the changelog compressed, without a
# timestamp, at the highest level.
function(velmo_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  set(gzipped ${CMAKE_BINARY_DIR}/gzipped/${name}.gz)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/gzipped)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${gzipped} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${gzipped} DESTINATION ${destination})
endfunction()
velmo_install_gzipped(${PROJECT_SOURCE_DIR}/share/man/man1/velmo-player.1 ${CMAKE_INSTALL_MANDIR}/man1)
velmo_install_gzipped(${PROJECT_SOURCE_DIR}/share/doc/changelog ${CMAKE_INSTALL_DATADIR}/doc/velmo-player)
# Debian keeps each package's licence at this fixed name.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo-player RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo-player)
set(CPACK_PACKAGE_VENDOR "Velmo developers")
set(CPACK_PACKAGE_CONTACT "Velmo developers <velmo@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/velmo/velmo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music player that searches songs and plays them")
# Debian wants the long description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Velmo lists the tracks of the Kuwo music service that match a song title\n\
or a singer's name, plays them, and saves the current track as an MP3 file.")
set(CPACK_STRIP_FILES ON)
# velmo-player_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees the linked libraries only: libcurl and SDL_mixer (which
# decodes MP3 through libmpg123) are loaded with dlopen when first needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libsdl2-mixer-2.0-0, libmpg123-0")
# gdbus runs the launcher's actions; the CJK font draws the window's texts;
# on a session with Wayland only, Qt needs its Wayland plugin to show a window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-bin, fonts-wqy-microhei, qt6-wayland")
include(CPack)
