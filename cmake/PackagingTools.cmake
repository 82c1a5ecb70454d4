# Run by CPack before it builds the Debian package, which takes `file` and
# dpkg-shlibdeps to find the program's library dependencies: without them
# CPack's own message names neither the package to install nor a way to
# get it, so this names the set of Debian packages instead.
set(missing)
foreach(tool file dpkg-shlibdeps)
  find_program(KESTRAN_PACKAGING_${tool} ${tool} NO_CACHE)
  if(NOT KESTRAN_PACKAGING_${tool})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  list(JOIN missing " and " missing)
  message(FATAL_ERROR "the Debian package needs ${missing}: install them with: "
                      "bash tools/debian-packages.sh package (the Debian packages dpkg-dev and file)")
endif()
