#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base
#
# An installation works under any prefix and wherever it is moved to.
# Installs the release build (cmake --install --prefix) into a temporary
# folder, moves the folder, and runs the program from its new place with no
# library path set: it must load the library beside it and draw the same
# chart as the build tree's program. Then builds outside programs against a
# second installation, through CMake and pkg-config, in C and C++, with the
# shared and with the static library, and runs them
# (tests/consumer/build_and_run.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "55-install-anywhere: FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset release >/dev/null
cmake --build --preset release
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/release/CMakeCache.txt)

echo "--- installed into one folder, run from another"
cmake --install build/release --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
program=$work/moved/bin/korvelgraph
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
case "$runpath" in
  '$ORIGIN/'*) ;;
  *) fail "korvelgraph searches '$runpath' for its library, not a folder relative to itself" ;;
esac
loaded=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '$1 == "libkorvelgraphline.so.1" {print $3}')
if [ -z "$loaded" ] ||
   [ "$(realpath "$loaded")" != "$(realpath "$work/moved/$libdir/libkorvelgraphline.so.1")" ]; then
  fail "the moved korvelgraph loads '$loaded', not the library beside it"
fi
env -u LD_LIBRARY_PATH "$program" bar examples/monthly.txt "$work/moved-bar.bmp" ||
  fail "the moved korvelgraph did not draw its chart"
build/release/tools/korvelgraph bar examples/monthly.txt "$work/build-bar.bmp"
cmp "$work/build-bar.bmp" "$work/moved-bar.bmp" ||
  fail "the moved korvelgraph draws another chart than the build tree's"
echo "korvelgraph runs from the moved folder ($runpath) with the library beside it"

echo "--- outside programs against an installation"
cmake --install build/release --prefix "$work/prefix" >/dev/null
CMAKE_PREFIX_PATH="$work/prefix" PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig" \
  tests/consumer/build_and_run.sh "$work/consumers" "$work/prefix/$libdir/libkorvelgraphline.so.1"
echo "55-install-anywhere: the installation works moved; CMake and pkg-config users link it shared and static"
