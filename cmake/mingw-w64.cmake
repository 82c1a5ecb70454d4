# Cross-builds kestran.exe for 64-bit Windows from Linux with Debian's
# MinGW-w64 (the posix thread model, which GoogleTest needs):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The tests then run under wine through CTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Without the cross tools CMake's own error names no package: name the
# command that installs them instead, before it looks.
foreach(tool IN ITEMS x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres)
  find_program(kestran_found_tool ${tool} NO_CACHE)
  if(NOT kestran_found_tool)
    message(FATAL_ERROR "the Windows build needs ${tool}, of Debian's MinGW-w64 cross compiler: "
                        "install it with: bash tools/debian-packages.sh windows")
  endif()
endforeach()

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KESTRAN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KESTRAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRAN_WINE})
endif()
