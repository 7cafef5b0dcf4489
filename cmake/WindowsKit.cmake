# SPDX-License-Identifier: MIT
#
# The Windows kit: one zip for developers of Windows programs, made by
# `cpack -G ZIP` in the Windows build (`cmake --workflow --preset windows-kit`).
#
#   bin/KORVELGRAPHLINE.dll         the module: GraphBar and GraphLine only
#   bin/KORVELGRAPHLINE.dll.debug   its debug information
#   lib/KORVELGRAPHLINE.dll.a       the module's import library (mingw-w64)
#   lib/KORVELGRAPHLINE.def         its export table, from which other tools
#                                   make an import library of their own
#   lib/libkorvelgraphline.a        the static library with the whole API,
#                                   for C++ programs built with mingw-w64
#   include/korvelgraphline/        the headers
#   LICENSE
#
# The kit has an install component of its own, left out of a plain
# `cmake --install`.
if(NOT TARGET korvelgraphline_static)
  message(FATAL_ERROR "The Windows kit needs the static library: -DKORVEL_BUILD_STATIC_LIBRARY=ON")
endif()

set(KORVEL_KIT windows_kit)
install(FILES $<TARGET_FILE:korvelgraphline> $<TARGET_FILE:korvelgraphline>.debug
  DESTINATION bin
  COMPONENT ${KORVEL_KIT} EXCLUDE_FROM_ALL)
install(FILES $<TARGET_LINKER_FILE:korvelgraphline> $<TARGET_FILE:korvelgraphline_static>
  DESTINATION lib
  COMPONENT ${KORVEL_KIT} EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/library/korvelgraphline.def
  DESTINATION lib
  RENAME ${KORVEL_MODULE_NAME}.def
  COMPONENT ${KORVEL_KIT} EXCLUDE_FROM_ALL)
# The headers of what this build holds: the PNG header only with PNG
# support (the Windows build has none), and the generated ones.
if(KORVEL_HAS_PNG)
  set(KORVEL_KIT_HEADERS_LEFT_OUT "")
else()
  set(KORVEL_KIT_HEADERS_LEFT_OUT PATTERN png.h EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/korvelgraphline
  DESTINATION include
  COMPONENT ${KORVEL_KIT} EXCLUDE_FROM_ALL
  FILES_MATCHING PATTERN "*.h"
  ${KORVEL_KIT_HEADERS_LEFT_OUT})
install(FILES ${KORVEL_VERSION_HEADER} ${KORVEL_GENERATED_INCLUDE_DIR}/korvelgraphline/config.h
  DESTINATION include/korvelgraphline
  COMPONENT ${KORVEL_KIT} EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION .
  COMPONENT ${KORVEL_KIT} EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME KorvelGraphLine)
set(CPACK_PACKAGE_VENDOR "KorvelGraphLine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The kit's component alone goes into the zip, in one folder of the zip's
# own name.
set(CPACK_PACKAGE_FILE_NAME korvelgraphline-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KORVEL_KIT})
set(CPACK_ARCHIVE_WINDOWS_KIT_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The DLL has lost its debug information already; the static library keeps
# the symbols a linker needs.
set(CPACK_STRIP_FILES OFF)
include(CPack)
