# SPDX-License-Identifier: MIT
#
# Runs inside CPack once the Debian packages are built (CPACK_POST_BUILD_SCRIPTS)
# and finishes the control data of each one where CPack cannot:
#
#  - A package with a shared library in the linker's directories gets the
#    ldconfig trigger ("activate-noawait ldconfig"), which Debian expects,
#    in place of the postinst and postrm that CPack writes to call ldconfig
#    itself. Without maintainer scripts, removing the package removes it
#    completely rather than leaving it in the config-files state.
#  - Each package gets its Multi-Arch field (CPACK_KORVEL_MULTI_ARCH, a list
#    of package=value).
#
# Each package is unpacked with dpkg-deb, changed, and built again, owned by
# root as before.

# CPack's ldconfig script, as a pattern: nothing but the shell line, set -e
# and one condition around the ldconfig call.
set(ldconfig_script
  "^#!/bin/sh\n+set -e\n+if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n\tldconfig\nfi\n*$")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  set(control "${tree}/DEBIAN")
  file(STRINGS "${control}/control" name REGEX "^Package: ")
  string(REGEX REPLACE "^Package: " "" name "${name}")

  set(calls_ldconfig FALSE)
  foreach(script postinst postrm)
    if(EXISTS "${control}/${script}")
      file(READ "${control}/${script}" text)
      if(NOT text MATCHES "${ldconfig_script}")
        message(FATAL_ERROR "${name}: ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${control}/${script}")
      set(calls_ldconfig TRUE)
    endif()
  endforeach()
  if(calls_ldconfig)
    file(WRITE "${control}/triggers" "activate-noawait ldconfig\n")
  endif()

  set(multi_arch "")
  foreach(entry IN LISTS CPACK_KORVEL_MULTI_ARCH)
    if(entry MATCHES "^${name}=(.+)$")
      set(multi_arch "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(multi_arch)
    file(READ "${control}/control" fields)
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: ${multi_arch}\n"
      fields "${fields}")
    file(WRITE "${control}/control" "${fields}")
  endif()

  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
