# The Windows package: a ZIP (`cpack -G ZIP` in the build directory, or the
# `package` target) holding kestran.exe, the Windows README, the manual and
# the licence as plain text with CR LF line ends, and the example board, all
# in one folder, KESTRAN, so that unpacking it into C:\ gives the C:\KESTRAN
# that the README's commands use.

set(manual ${PROJECT_BINARY_DIR}/KESTRAN.TXT)
set(readme ${PROJECT_BINARY_DIR}/README.TXT)
set(licence ${PROJECT_BINARY_DIR}/LICENSE.TXT)
# The manual page as a terminal would show it, without the overstrikes for
# bold and underline, as plain ASCII, made the Windows manual first; its
# footer names Kestran, not the system that builds it. The tools are looked
# for when the manual is made, so that installing them needs no new
# configure; without them the build says which set of packages to install.
set(KESTRAN_MANUAL_TOOLS_MISSING
    "the manual KESTRAN.TXT of the Windows package needs mandoc and col: install them with: bash tools/debian-packages.sh windows (the Debian packages mandoc and bsdextrautils)")
find_program(KESTRAN_MANDOC mandoc)
find_program(KESTRAN_COL col)
if(NOT KESTRAN_MANDOC OR NOT KESTRAN_COL)
  message(WARNING "${KESTRAN_MANUAL_TOOLS_MISSING}")
endif()
add_custom_command(OUTPUT ${manual}
  COMMAND sh -c "command -v mandoc >/dev/null && command -v col >/dev/null || { echo \"${KESTRAN_MANUAL_TOOLS_MISSING}\" >&2; exit 1; }; sed -f '${PROJECT_SOURCE_DIR}/cmake/windows-manual.sed' '${PROJECT_SOURCE_DIR}/man/kestran.1' | mandoc -T ascii -I 'os=Kestran ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}' | col -bx | sed 's/$/\\r/' > '${manual}.part' && mv '${manual}.part' '${manual}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/man/kestran.1 ${PROJECT_SOURCE_DIR}/cmake/windows-manual.sed VERBATIM)
add_custom_command(OUTPUT ${readme}
  COMMAND sh -c "sed 's/$/\\r/' '${PROJECT_SOURCE_DIR}/docs/windows/README.TXT' > '${readme}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows/README.TXT VERBATIM)
add_custom_command(OUTPUT ${licence}
  COMMAND sh -c "sed 's/$/\\r/' '${PROJECT_SOURCE_DIR}/LICENSE' > '${licence}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)
# The set-up batch file and Synchronet's installer file, with CR LF line
# ends, which cmd needs to find a batch file's labels.
set(setup_batch ${PROJECT_BINARY_DIR}/SETUP.BAT)
set(synchronet_ini ${PROJECT_BINARY_DIR}/synchronet/install-xtrn.ini)
add_custom_command(OUTPUT ${setup_batch}
  COMMAND sh -c "sed 's/$/\\r/' '${PROJECT_SOURCE_DIR}/sysop/windows/SETUP.BAT' > '${setup_batch}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/sysop/windows/SETUP.BAT VERBATIM)
add_custom_command(OUTPUT ${synchronet_ini}
  COMMAND sh -c "mkdir -p '${PROJECT_BINARY_DIR}/synchronet' && sed 's/$/\\r/' '${PROJECT_SOURCE_DIR}/sysop/windows/install-xtrn.ini' > '${synchronet_ini}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/sysop/windows/install-xtrn.ini VERBATIM)
add_custom_target(kestran_documents ALL DEPENDS ${manual} ${readme} ${licence} ${setup_batch} ${synchronet_ini})

install(TARGETS kestran RUNTIME DESTINATION KESTRAN)
install(FILES ${readme} ${manual} ${licence} DESTINATION KESTRAN)
install(PROGRAMS ${setup_batch} DESTINATION KESTRAN)
install(FILES ${synchronet_ini} DESTINATION KESTRAN/SYNCHRONET)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/example/board/ DESTINATION KESTRAN/EXAMPLE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestran Team")
set(CPACK_PACKAGE_FILE_NAME kestran-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
