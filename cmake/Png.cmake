# SPDX-License-Identifier: MIT
# PNG support, through libspng (Debian: libspng-dev, which brings zlib).
#
#   KORVEL_PNG=AUTO  built in where libspng is found; never into the Windows
#                    DLL, which keeps exactly its two chart exports
#   KORVEL_PNG=ON    required: configuring fails without libspng
#   KORVEL_PNG=OFF   not built in
#
# Sets KORVEL_HAS_PNG, which the generated korvelgraphline/config.h passes on
# to callers, and the imported target PkgConfig::SPNG when it is ON.
set(KORVEL_PNG AUTO CACHE STRING "PNG support through libspng: AUTO, ON or OFF")
set_property(CACHE KORVEL_PNG PROPERTY STRINGS AUTO ON OFF)

set(KORVEL_HAS_PNG OFF)
if(KORVEL_PNG STREQUAL "OFF")
  message(STATUS "PNG support: off")
elseif(WIN32)
  if(KORVEL_PNG STREQUAL "ON")
    message(FATAL_ERROR "KORVEL_PNG=ON: the Windows DLL is built without PNG support")
  endif()
  message(STATUS "PNG support: not in the Windows build")
else()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(SPNG QUIET IMPORTED_TARGET spng)
  endif()
  if(SPNG_FOUND)
    set(KORVEL_HAS_PNG ON)
    message(STATUS "PNG support: on, libspng ${SPNG_VERSION}")
  elseif(KORVEL_PNG STREQUAL "ON")
    message(FATAL_ERROR "KORVEL_PNG=ON, but pkg-config finds no libspng (Debian: libspng-dev)")
  else()
    message(STATUS "PNG support: off, pkg-config finds no libspng")
  endif()
endif()

# What a static library's users link besides it for PNG (part of the
# pkg-config file's Libs.private): libspng and what it needs, by name, as pkg-config gives
# them for a static link.
set(KORVEL_PC_PNG_LIBS "")
if(KORVEL_HAS_PNG)
  foreach(library ${SPNG_STATIC_LIBRARIES})
    string(APPEND KORVEL_PC_PNG_LIBS " -l${library}")
  endforeach()
  string(STRIP "${KORVEL_PC_PNG_LIBS}" KORVEL_PC_PNG_LIBS)
endif()
