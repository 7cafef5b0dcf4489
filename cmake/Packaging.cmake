# SPDX-License-Identifier: MIT
#
# Packages, built with CPack in a configured build tree.
#
# For Windows: the kit, a zip for developers (cmake/WindowsKit.cmake).
#
# Elsewhere: three Debian packages (`cpack -G DEB`),
#
#   libkorvelgraphline1     the shared object and its SONAME link
#   libkorvelgraphline-dev  headers, static library, CMake package,
#                           pkg-config file, section 3 manual pages and the
#                           unversioned link used at build time
#   korvelgraph             the korvelgraph program and its manual page
#   python3-korvelgraphline the Python module (cmake/PythonPackage.cmake)
#
# each with /usr/share/doc/<package>/copyright and changelog.Debian.gz. The
# packages install under /usr. Configure with -DCMAKE_INSTALL_PREFIX=/usr
# (the `deb` preset does) so that GNUInstallDirs picks the multiarch library
# directory, /usr/lib/<triplet>, as Debian does.

if(WIN32)
  if(BUILD_SHARED_LIBS)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsKit.cmake)
  endif()
  return()
endif()

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Debian packages: configure with -DCMAKE_INSTALL_PREFIX=/usr "
                 "to install the library into the multiarch directory")
endif()

set(KORVEL_DEB_RUNTIME libkorvelgraphline${PROJECT_VERSION_MAJOR})
set(KORVEL_DEB_DEV libkorvelgraphline-dev)
set(KORVEL_DEB_TOOLS korvelgraph)

set(CPACK_PACKAGE_NAME korvelgraphline)
set(CPACK_PACKAGE_VENDOR "KorvelGraphLine")
set(CPACK_PACKAGE_CONTACT "KorvelGraphLine maintainers <maintainers@korvelgraphline.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# The copyright file in the machine-readable Debian format, its licence
# text taken from LICENSE: the text after the copyright line, each line
# indented by one space and an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KORVEL_LICENSE)
if(NOT KORVEL_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(KORVEL_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" KORVEL_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" KORVEL_LICENSE_TEXT "${KORVEL_LICENSE_TEXT}")
string(REPLACE "\n" "\n " KORVEL_LICENSE_TEXT " ${KORVEL_LICENSE_TEXT}")
set(KORVEL_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${KORVEL_DEBIAN_DIR}/copyright @ONLY)

# The Debian changelog, compressed as Debian keeps it (gzip -n: no name or
# time stamp, so the file is reproducible).
set(KORVEL_DEBIAN_CHANGELOG ${KORVEL_DEBIAN_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${KORVEL_DEBIAN_CHANGELOG}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${KORVEL_DEBIAN_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(korvel_debian_changelog ALL DEPENDS ${KORVEL_DEBIAN_CHANGELOG})

foreach(component runtime dev tools)
  string(TOUPPER ${component} name)
  install(FILES ${KORVEL_DEBIAN_DIR}/copyright ${KORVEL_DEBIAN_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KORVEL_DEB_${name}}
    COMPONENT ${component})
endforeach()

# Each package's description below starts with its own summary line; left
# empty, the shared summary is not put in front of them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)  # dev and tools need runtime (= version)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)      # name_version-revision_arch.deb
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision; the latest entry of cmake/debian/changelog is for
# this version and revision.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Dependencies of the shared object and the program come from
# dpkg-shlibdeps; the program's own dependency on the library is resolved
# against the build tree and comes from the component dependency above. The
# runtime package also gets a shlibs file, so that packages built against it
# depend on it in turn.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# What CPack cannot write itself is finished after it has built the
# packages: the ldconfig trigger in place of its ldconfig scripts, and the
# Multi-Arch fields (cmake/DebianControl.cmake). The library and its
# development files are the same for every architecture and can be installed
# side by side for several; the program serves any architecture's users.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianControl.cmake)
set(CPACK_KORVEL_MULTI_ARCH
  "${KORVEL_DEB_RUNTIME}=same" "${KORVEL_DEB_DEV}=same" "${KORVEL_DEB_TOOLS}=foreign")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${KORVEL_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"bar and line charts as BMP files (shared library)
KorvelGraphLine turns a text file of numbers into an 800 x 600 bar or line
chart, written as a 24-bit BMP file. Beneath the two chart functions lies a
raster image component: BMP reading and writing at 1, 4, 8, 16, 24 and 32
bits per pixel, colour tables, header probes, pixel copies and a bilinear
rescale. Where built with libspng, it also saves and loads PNG files.
.
This package contains the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${KORVEL_DEB_DEV})
if(KORVEL_HAS_PNG)
  # The static library and the CMake package need libspng to link with.
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libspng-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
"bar and line charts as BMP files (development files)
KorvelGraphLine turns a text file of numbers into an 800 x 600 bar or line
chart, written as a 24-bit BMP file, on top of a complete BMP raster image
component.
.
This package contains the C and C++ headers, the static library, the CMake
package (find_package(KorvelGraphLine), targets
KorvelGraphLine::korvelgraphline and KorvelGraphLine::korvelgraphline_static),
the pkg-config file (korvelgraphline) and the manual pages of the library,
needed to build programs that use it.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${KORVEL_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"bar and line charts as BMP files (command-line program)
KorvelGraphLine turns a text file of numbers into an 800 x 600 bar or line
chart, written as a 24-bit BMP file, on top of a complete BMP raster image
component.
.
This package contains the korvelgraph program, which draws the charts and
shows, converts and rescales BMP files from the command line.")

# python3-korvelgraphline, where the Python module is built.
include(${PROJECT_SOURCE_DIR}/cmake/PythonPackage.cmake)

include(CPack)
