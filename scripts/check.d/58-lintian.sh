#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base packaging
#
# Licence and package hygiene, for any user. Every source file names its
# licence (an SPDX identifier near its top). The Debian packages are built
# (cmake --workflow --preset deb), their control fields and contents
# checked, and lintian run over them, python3-korvelgraphline included
# where the module is built (python3-dev and pybind11-dev; its own contents
# are checked by 65-python-package): any error fails the stage, and so does
# any warning but the one the README explains (initial-upload-closes-no-bugs:
# these packages are not uploads to Debian, so there is no bug for their
# changelog to close).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "58-lintian: FAILED: $*" >&2
  exit 1
}

echo "--- licence identifiers"
# Source files: everything tracked but documents, data, pictures and the
# Debian files whose formats have no comments.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$({ git ls-files; git ls-files --others --exclude-standard; } | sort -u)
else
  files=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f -print | sed 's|^\./||' | sort)
fi
files=$(grep -v -E '\.(md|json|png|bmp|txt)$|^LICENSE$|^\.gitignore$|^cmake/debian/|^fuzz/seeds/' \
  <<<"$files"; grep -E '(^|/)CMakeLists\.txt$' <<<"$files")
unlicensed=()
while read -r file; do
  [ -f "$file" ] || continue
  grep -q 'SPDX-License-Identifier: MIT' <<<"$(head -n 5 "$file")" || unlicensed+=("$file")
done < <(sort -u <<<"$files")
if [ ${#unlicensed[@]} -gt 0 ]; then
  printf '  %s\n' "${unlicensed[@]}" >&2
  fail "these files do not say 'SPDX-License-Identifier: MIT' in their first lines"
fi
echo "$(sort -u <<<"$files" | wc -l) source files name their licence"

echo "--- building the packages"
rm -f build/deb/*.deb
cmake --workflow --preset deb >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/deb/CMakeCache.txt)
revision=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' build/deb/CPackConfig.cmake)
package_version=$version-$revision
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$multiarch
runtime=libkorvelgraphline1
dev=libkorvelgraphline-dev
tools=korvelgraph
python=python3-korvelgraphline
deb() { ls build/deb/"$1_${package_version}"_*.deb; }
runtime_deb=$(deb $runtime)
dev_deb=$(deb $dev)
tools_deb=$(deb $tools)
# The Python package exists where the module was built.
python_deb=$(deb $python 2>/dev/null || true)
debs=("$runtime_deb" "$dev_deb" "$tools_deb")
if [ -n "$python_deb" ]; then
  debs+=("$python_deb")
else
  echo "$python: not built here (the module needs python3-dev and pybind11-dev), not checked"
fi

echo "--- control fields"
field() { dpkg-deb -f "$1" "$2"; }
changelog_version=$(dpkg-parsechangelog -l cmake/debian/changelog -S Version)
[ "$changelog_version" = "$package_version" ] ||
  fail "the latest entry of cmake/debian/changelog is $changelog_version, the packages are $package_version"
for package in "${debs[@]}"; do
  [ "$(field "$package" Version)" = "$package_version" ] || fail "$package: version"
done
grep -q 'libc6' <<<"$(field "$runtime_deb" Depends)" || fail "$runtime does not depend on libc6"
grep -q 'libstdc++6' <<<"$(field "$runtime_deb" Depends)" || fail "$runtime does not depend on libstdc++6"
grep -qF "$runtime (= $package_version)" <<<"$(field "$dev_deb" Depends)" ||
  fail "$dev does not depend on $runtime (= $package_version)"
grep -qF "$runtime (= $package_version)" <<<"$(field "$tools_deb" Depends)" ||
  fail "$tools does not depend on $runtime (= $package_version)"
if [ -n "$python_deb" ]; then
  grep -qF "$runtime (= $package_version)" <<<"$(field "$python_deb" Depends)" ||
    fail "$python does not depend on $runtime (= $package_version)"
fi
[ "$(field "$runtime_deb" Multi-Arch)" = same ] || fail "$runtime is not Multi-Arch: same"
[ "$(field "$dev_deb" Multi-Arch)" = same ] || fail "$dev is not Multi-Arch: same"
[ "$(field "$tools_deb" Multi-Arch)" = foreign ] || fail "$tools is not Multi-Arch: foreign"
grep -qF "libkorvelgraphline 1 $runtime" <<<"$(dpkg-deb -I "$runtime_deb" shlibs)" ||
  fail "$runtime has no shlibs entry"
[ "$(dpkg-deb -I "$runtime_deb" triggers)" = "activate-noawait ldconfig" ] ||
  fail "$runtime has no ldconfig trigger"
# No maintainer scripts, but the Python package's prerm, which removes the
# byte-compiled files an import as root leaves beside the module.
for package in "${debs[@]}"; do
  for script in preinst postinst prerm postrm; do
    [ "$package" = "$python_deb" ] && [ "$script" = prerm ] && continue
    if dpkg-deb -I "$package" "$script" >/dev/null 2>&1; then
      fail "$package has a $script script"
    fi
  done
done
if [ -n "$python_deb" ]; then
  dpkg-deb -I "$python_deb" prerm >/dev/null 2>&1 || fail "$python has no prerm script"
fi

echo "--- contents"
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
has() {  # PACKAGE_FILE PATH...
  local package=$1 path files
  files=$(contents "$package")
  shift
  for path in "$@"; do
    grep -qx "$path" <<<"$files" || fail "$(basename "$package") lacks $path"
  done
}
for package in "${debs[@]}"; do
  name=$(field "$package" Package)
  has "$package" "/usr/share/doc/$name/copyright" "/usr/share/doc/$name/changelog.Debian.gz"
done
has "$runtime_deb" "$libdir/libkorvelgraphline.so.$version" "$libdir/libkorvelgraphline.so.1"
has "$dev_deb" "$libdir/libkorvelgraphline.so" "$libdir/libkorvelgraphline.a" \
  /usr/include/korvelgraphline/korvelgraphline.h /usr/include/korvelgraphline/version.h \
  "$libdir/cmake/KorvelGraphLine/KorvelGraphLineConfig.cmake" "$libdir/pkgconfig/korvelgraphline.pc" \
  /usr/share/man/man3/GraphBar.3.gz /usr/share/man/man3/GraphLine.3.gz \
  /usr/share/man/man3/korvelgraphline.3.gz
has "$tools_deb" /usr/bin/korvelgraph /usr/share/man/man1/korvelgraph.1.gz
if grep -q '/include/\|\.so$\|\.a$\|/bin/' <<<"$(contents "$runtime_deb")"; then
  fail "$runtime holds more than the shared object"
fi
if grep -q '\.so\.1\|/bin/' <<<"$(contents "$dev_deb")"; then
  fail "$dev holds the shared object or a program"
fi
if grep -q '/lib/' <<<"$(contents "$tools_deb")"; then fail "$tools holds library files"; fi

echo "--- lintian"
report=$(lintian --pedantic --display-info "${debs[@]}" 2>&1 |
  grep -v '^running with root privileges' || true)
[ -z "$report" ] || echo "$report"
errors=$(grep -c '^E: ' <<<"$report" || true)
unexplained=$(grep '^W: ' <<<"$report" | grep -v ' initial-upload-closes-no-bugs ' || true)
[ "$errors" -eq 0 ] || fail "lintian reports $errors errors"
[ -z "$unexplained" ] || fail "lintian warns about what the README does not explain"
echo "58-lintian: sources licensed; ${#debs[@]} packages $package_version as designed;" \
  "lintian: no errors, no unexplained warnings"
