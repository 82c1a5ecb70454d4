# Install rules and the Debian package. A sysop gets the program, its
# manual page, the example board, the licence and the changelog; the
# package is built by CPack (`cmake --build build --target package`).

if(WIN32)
  include(cmake/PackagingWindows.cmake)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS kestran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sysop's set-up command, and Synchronet's installer file for the logon
# event, which the command copies for the directory it makes.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/sysop/kestran-setup DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sysop/synchronet/install-xtrn.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestran/synchronet)
# strip keeps the .comment section, which holds only the compiler's version
# strings; a stripped install (`cmake --install --strip`, and the package)
# drops it too, as Debian's own packages do.
find_program(KESTRAN_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(KESTRAN_OBJCOPY AND NOT WIN32)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${KESTRAN_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:kestran>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# The manual page and the changelog are installed compressed, without a
# time stamp in the gzip header, so that two builds give the same bytes.
# They are compressed when CMake configures, which it does again whenever
# one of them changes.
function(kestran_gzip source target)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${target}"
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()
kestran_gzip(${PROJECT_SOURCE_DIR}/man/kestran.1 ${PROJECT_BINARY_DIR}/kestran.1.gz)
kestran_gzip(${PROJECT_SOURCE_DIR}/man/kestran-setup.1 ${PROJECT_BINARY_DIR}/kestran-setup.1.gz)
kestran_gzip(${PROJECT_SOURCE_DIR}/cmake/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/kestran.1.gz ${PROJECT_BINARY_DIR}/kestran-setup.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog's newest entry names the version being built, so a version
# raised here without a changelog entry stops the build.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/changelog KESTRAN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KESTRAN_CHANGELOG_TOP MATCHES "^kestran \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/changelog starts with '${KESTRAN_CHANGELOG_TOP}', "
                      "not with an entry for kestran ${PROJECT_VERSION}")
endif()

# The copyright file in Debian's machine-readable form, with the licence
# text of LICENSE indented as that form asks (an empty line becomes " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KESTRAN_LICENSE)
string(STRIP "${KESTRAN_LICENSE}" KESTRAN_LICENSE)
string(REPLACE "\n\n" "\n.\n" KESTRAN_LICENSE "${KESTRAN_LICENSE}")
string(REPLACE "\n" "\n " KESTRAN_LICENSE "${KESTRAN_LICENSE}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kestran
Upstream-Contact: Kestran Team <kestran@example.org>

Files: *
Copyright: 2026 The Kestran Team
License: Expat
 The text below is the file LICENSE of the source.
 .
 ${KESTRAN_LICENSE}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's links and pictures, at the same places beside it as in the
# source.
install(FILES ${PROJECT_SOURCE_DIR}/docs/hosts.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/pictures/local-screen.png ${PROJECT_SOURCE_DIR}/docs/pictures/sysop-notice.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/pictures)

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
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Nothing of a Debian package may live outside /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C++ run-time is linked into the program, so the only run-time
# dependency is the C library (libc6). dpkg-shlibdeps finds it, with the
# lowest version the binary needs, from what the binary was linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The tools that finding them takes are checked when the package is built,
# so that installing them needs no new configure.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackagingTools.cmake)
find_program(KESTRAN_FILE file)
find_program(KESTRAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT KESTRAN_FILE OR NOT KESTRAN_DPKG_SHLIBDEPS)
  message(STATUS "The Debian package (--target package) needs file and dpkg-shlibdeps: "
                 "bash tools/debian-packages.sh package installs them")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
