# Install rules and the Debian package. A sysop gets the program, its
# manual page and the example board; the package is built by CPack
# (`cpack -G DEB` in the build directory, or the `package` target).

if(WIN32)
  include(cmake/PackagingWindows.cmake)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS kestran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/kestran.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The example board is a template to copy, so its files are plain data
# files; the demo script that copies it keeps its execute bit.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/example/board
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/example/demo.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestran Team")
set(CPACK_PACKAGE_CONTACT "Kestran Team <kestran@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catches BBS callers who open a second account")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestran runs at every caller's logon to a bulletin board system. It
looks up the caller's telephone number in its own list and adds a new
one; for a known one it appends the caller's name to a name list, a
dated report to the callers log and a notice to the sysop's logon screen
file. It reads and writes DOS text files byte for byte.")
# Nothing of a Debian package may live outside /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime dependencies (libc6, libstdc++6, libgcc-s1) are whatever the
# binary was linked against, so dpkg-shlibdeps finds them rather than a list
# kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
