#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the consumer programs against an installed library in each way an
# outside project links it, checks what each program is linked with, and
# runs it:
#
#   CMake, find_package(KorvelGraphLine), C++ and C (in a project that
#   enables C only): KorvelGraphLine::korvelgraphline loads the shared
#   object; KorvelGraphLine::korvelgraphline_static links the static library.
#   pkg-config, C++ and C: --libs loads the shared object; --static --libs
#   links the static library: with -static a program without any shared
#   object, or, where the library needs libspng (shared only on Debian),
#   beside the system's shared libraries.
#
# The installation is found where the caller's environment says
# (CMAKE_PREFIX_PATH, PKG_CONFIG_PATH), or in the system's own places.
#
# Usage: build_and_run.sh WORK_DIRECTORY SHARED_OBJECT
#   SHARED_OBJECT: the libkorvelgraphline.so.1 the shared programs must load
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
shared_object=$(realpath "$2")

fail() {
  echo "consumers: FAILED: $*" >&2
  exit 1
}

# The consumer sources, away from the source tree, so that nothing but the
# installed files can be found.
mkdir -p "$work"
cp -r "$here" "$work/src"

loads_the_shared_object() {
  local loaded
  loaded=$(ldd "$1" | awk '$1 == "libkorvelgraphline.so.1" {print $3}')
  if [ -z "$loaded" ] || [ "$(realpath "$loaded")" != "$shared_object" ]; then
    fail "$1 loads '$loaded', not $shared_object"
  fi
}
has_no_shared_library() {
  if grep -q libkorvelgraphline <<<"$(ldd "$1")"; then fail "$1 loads the shared object"; fi
}
is_fully_static() {
  if grep -q '(NEEDED)' <<<"$(readelf -d "$1")"; then fail "$1 needs shared objects"; fi
}

# Runs a consumer in a directory of its own: the C++ program takes it as
# its argument, the C program works in the current directory.
run() {  # PROGRAM LANGUAGE
  local directory="$work/run-$(basename "$1")"
  mkdir -p "$directory"
  if [ "$2" = C ]; then
    (cd "$directory" && "$1")
  else
    "$1" "$directory"
  fi
}

for language in CXX C; do
  for link in shared static; do
    build=$work/cmake-$language-$link
    static=OFF
    [ "$link" = static ] && static=ON
    echo "--- CMake, $language, $link library"
    cmake -S "$work/src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON \
      -DCONSUMER_LANGUAGE=$language -DCONSUMER_STATIC=$static >/dev/null
    cmake --build "$build" >/dev/null
    if [ "$link" = shared ]; then
      loads_the_shared_object "$build/consumer"
    else
      has_no_shared_library "$build/consumer"
    fi
    run "$build/consumer" $language
  done
done

# The flags of pkg-config are meant to split into words.
# shellcheck disable=SC2046
pkg-config --exists korvelgraphline || fail "pkg-config does not find korvelgraphline"
libdir=$(pkg-config --variable=libdir korvelgraphline)
echo "--- pkg-config, C++ and C, shared library"
g++ -std=c++17 -o "$work/pkg-config-cxx" "$work/src/consumer.cc" \
  $(pkg-config --cflags --libs korvelgraphline) -Wl,-rpath,"$libdir"
gcc -std=c99 -o "$work/pkg-config-c" "$work/src/consumer.c" \
  $(pkg-config --cflags --libs korvelgraphline) -Wl,-rpath,"$libdir"
# A library built with PNG needs libspng, which Debian ships as a shared
# object only: there the static library is linked with the system's
# libraries as shared objects (-l:libkorvelgraphline.a picks the archive).
# Without PNG the programs are fully static.
static_libs=$(pkg-config --static --libs korvelgraphline)
if grep -q -- '-lspng' <<<"$static_libs"; then
  echo "--- pkg-config --static, C++ and C, the static library beside shared system libraries"
  static_libs=${static_libs/-lkorvelgraphline/-l:libkorvelgraphline.a}
  static_flag=()
  static_check=has_no_shared_library
else
  echo "--- pkg-config --static, C++ and C, static programs"
  static_flag=(-static)
  static_check=is_fully_static
fi
g++ -std=c++17 "${static_flag[@]}" -o "$work/pkg-config-static-cxx" "$work/src/consumer.cc" \
  $(pkg-config --static --cflags korvelgraphline) $static_libs
gcc -std=c99 "${static_flag[@]}" -o "$work/pkg-config-static-c" "$work/src/consumer.c" \
  $(pkg-config --static --cflags korvelgraphline) $static_libs
loads_the_shared_object "$work/pkg-config-cxx"
loads_the_shared_object "$work/pkg-config-c"
$static_check "$work/pkg-config-static-cxx"
$static_check "$work/pkg-config-static-c"
run "$work/pkg-config-cxx" CXX
run "$work/pkg-config-c" C
run "$work/pkg-config-static-cxx" CXX
run "$work/pkg-config-static-c" C
echo "consumers: 8 programs built with CMake and pkg-config, shared and static, C and C++, all passed"
