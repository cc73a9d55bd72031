# The install and the Debian package. The layout under the prefix is the build's own:
#   bin/vantaro-zelvo, bin/vzserver
#   share/vantaro-zelvo/            the built content (databases, music, puzzles/ with the
#                                   starter puzzle database) and puzzle-sources/ (vzserver's)
#   share/applications/vantaro-zelvo.desktop
#   share/icons/hicolor/<N>x<N>/apps/vantaro-zelvo.png, scalable/apps/vantaro-zelvo.svg
# The program finds its content as <its folder>/../share/vantaro-zelvo, so bin/ and share/
# stay side by side under the prefix (not GNUInstallDirs' configurable names).

install(TARGETS vantaro-zelvo vzserver RUNTIME DESTINATION bin)
install(DIRECTORY ${VZ_SHARE_DIR}/ DESTINATION share/vantaro-zelvo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/src/puzzles/ DESTINATION share/vantaro-zelvo/puzzle-sources
        FILES_MATCHING PATTERN "*.txt")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vantaro-zelvo.desktop DESTINATION share/applications)
if(TARGET vz_icon)  # drawn by content/src/icon.cmake
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor/ DESTINATION share/icons/hicolor)
endif()

set(CPACK_PACKAGE_NAME vantaro-zelvo)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "Vantaro Zelvo developers")
set(CPACK_PACKAGE_CONTACT "Vantaro Zelvo developers <devs@vantaro-zelvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "word-puzzle TV game show for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Spin the prize wheel, call letters and solve word puzzles against two computer contestants, through toss-ups, regular rounds and the bonus round. Includes vzserver, a server of puzzle packs and games of the day.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries' packages come from the binaries (dpkg-shlibdeps); the fonts the program
# draws its texts with are files it opens, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra")
# A sanitizer or fuzzing build is for testing: cpack refuses to package it.
if(VZ_SANITIZE OR VZ_TSAN OR VZ_FUZZ)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/vz_cpack_refuse.cmake)
endif()
include(CPack)
