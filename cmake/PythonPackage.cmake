# SPDX-License-Identifier: MIT
#
# The Debian package python3-korvelgraphline: the korvelgraphline Python
# package (install component "python", see python/CMakeLists.txt) for the
# system's python3, under /usr/lib/python3/dist-packages. Include it from
# the packaging setup after CPACK_COMPONENTS_ALL is set and before
# include(CPack); it adds nothing where the module is not built.

if(NOT TARGET korvelgraphline_python)
  return()
endif()

list(APPEND CPACK_COMPONENTS_ALL python)
install(FILES ${KORVEL_DEBIAN_DIR}/copyright ${KORVEL_DEBIAN_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-korvelgraphline
  COMPONENT python)
# The module links the shared library of exactly this version.
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-korvelgraphline)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Importing the module as root byte-compiles it into __pycache__, which
# dpkg does not know of: prerm removes it, so that the package's directory
# goes with the package.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/python-package/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extension module is built for one Python version, KORVEL_PYTHON_SERIES
# (its file name says which); dpkg-shlibdeps adds the C and C++ runtimes.
string(REPLACE "." ";" KORVEL_PYTHON_PARTS "${KORVEL_PYTHON_SERIES}")
list(GET KORVEL_PYTHON_PARTS 0 KORVEL_PYTHON_MAJOR)
list(GET KORVEL_PYTHON_PARTS 1 KORVEL_PYTHON_MINOR)
math(EXPR KORVEL_PYTHON_NEXT_MINOR "${KORVEL_PYTHON_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${KORVEL_PYTHON_SERIES}), python3 (<< ${KORVEL_PYTHON_MAJOR}.${KORVEL_PYTHON_NEXT_MINOR})")
# The pixel view and the Dask example are for NumPy and Dask users; the
# module imports neither.
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
"bar and line charts as BMP files (Python 3 module)
KorvelGraphLine turns numbers into an 800 x 600 bar or line chart, written
as a 24-bit BMP file, on top of a complete BMP raster image component.
.
This package contains the korvelgraphline module for Python 3: charts from
value files, text or NumPy arrays, to files or bytes, with reports and
Python exceptions; RasterImage with a zero-copy NumPy view of its pixels.
Drawing, encoding and decoding release the GIL, so threads draw in
parallel.")
