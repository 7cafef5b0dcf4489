#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base packaging root
#
# Installs the Debian packages (built by cmake --workflow --preset deb, whose
# fields and contents 58-lintian checks) into this machine and uses them as a
# user would: the program and its manual page, the library's manual pages,
# and outside programs built through find_package(KorvelGraphLine) and
# pkg-config, in C and C++, against the shared and the static library
# (tests/consumer/build_and_run.sh). Then removes the packages with a plain
# remove, which must leave nothing behind, not even configuration state; the
# packages are purged again at the end whatever happens. When another apt
# or dpkg holds the package system's lock, or another work tree's package
# stage runs, this waits, at most KORVEL_APT_LOCK_TIMEOUT seconds (default
# 600) each time. Needs root.
set -euo pipefail
cd "$(dirname "$0")/../.."

runtime=libkorvelgraphline1
dev=libkorvelgraphline-dev
tools=korvelgraph
packages=("$tools" "$dev" "$runtime")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$multiarch
stage=60-debian-packages
source scripts/lib/package-stage.sh

cmake --workflow --preset deb >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/deb/CMakeCache.txt)
debs=()
for package in "${packages[@]}"; do
  debs+=("$(realpath build/deb/"${package}"_"${version}"-*_*.deb)")
done

# Install them; from here on the trap removes them again, whatever happens.
for package in "${packages[@]}"; do
  if [ -n "$(state "$package")" ]; then
    echo "debian packages: note: replacing an earlier $package, removed at the end"
  fi
done
packages_in=yes
apt_get install --allow-downgrades --reinstall "${debs[@]}" >/dev/null
for package in "${packages[@]}"; do
  [ "$(state "$package")" = ii ] || fail "$package did not install"
done

echo "--- the program, the linker cache and the manual pages"
grep -qx "korvelgraph $version" <<<"$(/usr/bin/korvelgraph --version)" || fail "korvelgraph --version"
/usr/bin/korvelgraph bar examples/monthly.txt "$work/monthly.bmp" || fail "korvelgraph bar"
cached=$(ldconfig -p | sed -n 's/^[[:space:]]*libkorvelgraphline\.so\.1 .*=> //p')
if [ -z "$cached" ] || [ "$(realpath "$cached")" != "$(realpath "$libdir/libkorvelgraphline.so.1")" ]; then
  fail "the ldconfig trigger did not put the library into the linker cache ('$cached')"
fi
for page in korvelgraph:1 GraphBar:3 GraphLine:3 korvelgraphline:3; do
  grep -q "/usr/share/man/man${page#*:}/" <<<"$(man -w "${page#*:}" "${page%:*}")" ||
    fail "man cannot find ${page%:*}(${page#*:})"
done
[ "$(pkg-config --modversion korvelgraphline)" = "$version" ] || fail "pkg-config --modversion"

echo "--- outside programs against the installed packages"
env -u CMAKE_PREFIX_PATH -u PKG_CONFIG_PATH \
  tests/consumer/build_and_run.sh "$work/consumers" "$libdir/libkorvelgraphline.so.1"

# Remove the packages as the README says and check that nothing is left.
apt_get remove "${packages[@]}" >/dev/null
for package in "${packages[@]}"; do
  [ -z "$(state "$package")" ] || fail "$package is left in state '$(state "$package")' after removal"
done
packages_in=no
[ ! -e /usr/include/korvelgraphline ] || fail "/usr/include/korvelgraphline is left behind"
[ ! -e "$libdir/libkorvelgraphline.so.1" ] || fail "the shared object is left behind"
if grep -q libkorvelgraphline <<<"$(ldconfig -p)"; then fail "the linker cache still names the library"; fi
echo "debian packages: installed, used from C and C++ through CMake and pkg-config," \
  "shared and static, and removed without a trace"
