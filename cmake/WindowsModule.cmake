# SPDX-License-Identifier: MIT
#
# Makes the shared library the Windows module KORVELGRAPHLINE.dll: its export
# table from library/korvelgraphline.def, its resources (version record, type
# library, string table) and a C and C++ runtime linked in, so that the DLL
# needs nothing beyond the system's own DLLs. Its debug information is moved
# into KORVELGRAPHLINE.dll.debug beside it.
enable_language(RC)
if(NOT KORVEL_WIDL)
  find_program(KORVEL_WIDL NAMES x86_64-w64-mingw32-widl widl REQUIRED)
endif()

set(KORVEL_MODULE_NAME KORVELGRAPHLINE)
set(KORVEL_MODULE_FILE_NAME ${KORVEL_MODULE_NAME}.dll)
set(KORVEL_MODULE_DIR ${PROJECT_BINARY_DIR}/module)
set(KORVEL_RC_TYPELIB ${KORVEL_MODULE_DIR}/korvelgraphline.tlb)
# The version record: four numbers, and the same version as dotted text.
string(REPLACE "." "," KORVEL_RC_VERSION_NUMBERS "${PROJECT_VERSION}")
set(KORVEL_RC_VERSION_TEXT "${PROJECT_VERSION}")
configure_file(${PROJECT_SOURCE_DIR}/library/korvelgraphline.rc.in
  ${KORVEL_MODULE_DIR}/korvelgraphline.rc @ONLY)

add_custom_command(OUTPUT ${KORVEL_RC_TYPELIB}
  COMMAND ${KORVEL_WIDL} --win32 -t -o ${KORVEL_RC_TYPELIB}
    ${PROJECT_SOURCE_DIR}/library/korvelgraphline.idl
  DEPENDS ${PROJECT_SOURCE_DIR}/library/korvelgraphline.idl
  COMMENT "Compiling the type library"
  VERBATIM)
set_source_files_properties(${KORVEL_MODULE_DIR}/korvelgraphline.rc PROPERTIES
  OBJECT_DEPENDS ${KORVEL_RC_TYPELIB})

target_sources(korvelgraphline PRIVATE
  ${PROJECT_SOURCE_DIR}/library/korvelgraphline.def
  ${KORVEL_MODULE_DIR}/korvelgraphline.rc)
set_target_properties(korvelgraphline PROPERTIES
  OUTPUT_NAME ${KORVEL_MODULE_NAME}
  PREFIX ""
  SUFFIX ".dll"
  IMPORT_PREFIX "")
target_link_options(korvelgraphline PRIVATE -static)

# The debug information (of the library and of the runtime linked into it)
# goes into a file of its own, which the DLL names in its .gnu_debuglink
# section so that a debugger finds it beside the DLL. The DLL keeps its
# export table and resources and loses only its symbols and debug sections.
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "No objcopy for the target: cannot separate the DLL's debug information")
endif()
add_custom_command(TARGET korvelgraphline POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${KORVEL_MODULE_FILE_NAME} ${KORVEL_MODULE_FILE_NAME}.debug
  COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${KORVEL_MODULE_FILE_NAME}.debug
    ${KORVEL_MODULE_FILE_NAME}
  WORKING_DIRECTORY $<TARGET_FILE_DIR:korvelgraphline>
  COMMENT "Moving the debug information of ${KORVEL_MODULE_FILE_NAME} into ${KORVEL_MODULE_FILE_NAME}.debug"
  VERBATIM)
