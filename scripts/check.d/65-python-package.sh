#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base packaging python root
#
# Builds the Debian packages, installs the library package and
# python3-korvelgraphline, and uses the module from a clean interpreter
# outside the source and build trees (python3 -I: no PYTHONPATH, no user
# site directory, not the current directory): a chart compared byte for byte
# with GraphBar of the installed shared library, and the pixel view. Then
# removes the packages with a plain remove, which must leave nothing behind;
# they are purged again at the end whatever happens. When another apt or
# dpkg holds the package system's lock, or another work tree's package stage
# runs, this waits, at most KORVEL_APT_LOCK_TIMEOUT seconds (default 600)
# each time. Needs root.
set -euo pipefail
cd "$(dirname "$0")/../.."

runtime=libkorvelgraphline1
package=python3-korvelgraphline
packages=("$package" "$runtime")
python=/usr/bin/python3
site=/usr/lib/python3/dist-packages/korvelgraphline
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
stage=65-python-package
source scripts/lib/package-stage.sh

cmake --workflow --preset deb >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/deb/CMakeCache.txt)
package_deb=$(realpath build/deb/${package}_${version}-*_*.deb 2>/dev/null) ||
  fail "no $package was built (the module needs python3-dev and pybind11-dev)"
runtime_deb=$(realpath build/deb/${runtime}_${version}-*_*.deb)
package_version=$(dpkg-deb -f "$package_deb" Version)

echo "--- control fields and contents"
depends=$(dpkg-deb -f "$package_deb" Depends)
grep -qF "$runtime (= $package_version)" <<<"$depends" ||
  fail "$package does not depend on $runtime (= $package_version)"
series=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
grep -qF "python3 (>= $series)" <<<"$depends" || fail "$package does not depend on python3 (>= $series)"
[ "$(dpkg-deb -f "$package_deb" Section)" = python ] || fail "$package is not in section python"
files=$(dpkg-deb -c "$package_deb" | awk '{print $6}' | sed 's|^\./|/|')
for file in "$site/__init__.py" "$site/__init__.pyi" "$site/py.typed" \
            "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.Debian.gz"; do
  grep -qx "$file" <<<"$files" || fail "$package lacks $file"
done
grep -q "^$site/_korvelgraphline\.cpython-.*\.so$" <<<"$files" || fail "$package lacks the extension module"
if grep -q '\.so\.1\|/include/\|/bin/' <<<"$files"; then fail "$package holds files of the other packages"; fi

# Install them; from here on the trap removes them again, whatever happens.
for name in "${packages[@]}"; do
  if [ -n "$(state "$name")" ]; then
    echo "python package: note: replacing an earlier $name, removed at the end"
  fi
done
packages_in=yes
apt_get install --allow-downgrades --reinstall --no-install-recommends "$runtime_deb" "$package_deb" >/dev/null
for name in "${packages[@]}"; do
  [ "$(state "$name")" = ii ] || fail "$name did not install"
done

echo "--- import korvelgraphline from a clean interpreter in $work"
cd "$work"
"$python" -I - "$site" "/usr/lib/$multiarch/libkorvelgraphline.so.1" "$version" <<'PYTHON' ||
import ctypes, os, sys
import korvelgraphline as kgl

site, library, version = sys.argv[1:4]
assert os.path.dirname(kgl.__file__) == site, kgl.__file__
assert kgl.__version__ == version, kgl.__version__

# The module's chart against GraphBar of the installed library.
values = [3.5, 12, 7.25, -2, 30]
with open("values.txt", "w") as f:
    f.writelines(repr(float(v)) + "\n" for v in values)
graph_bar = ctypes.CDLL(library).GraphBar
graph_bar.argtypes = [ctypes.c_wchar_p, ctypes.c_wchar_p]
graph_bar("values.txt", "graphbar.bmp")
data, report = kgl.bar_chart(values)
assert data == open("graphbar.bmp", "rb").read(), "not GraphBar's bytes"
assert kgl.bar_chart("values.txt", "module.bmp").values_plotted == 5
assert open("module.bmp", "rb").read() == data

try:
    import numpy
except ImportError:
    print("numpy not installed: pixel view not tried")
else:
    image = kgl.RasterImage.load(data)
    view = numpy.asarray(image)
    assert view.shape == (600, 800, 4) and view.strides == (4, 2400, 1)
    # Column 10 is the blue vertical axis; the view is (row, column).
    assert tuple(view[300, 10]) == image.read_pixel(10, 300) == (255, 0, 0, 0)
print("import, charts and pixel view from", site)
PYTHON
  fail "the installed module"
cd - >/dev/null

echo "--- removing the packages"
apt_get remove "${packages[@]}" >/dev/null
packages_in=no
for name in "${packages[@]}"; do
  [ -z "$(state "$name")" ] || fail "$name is left in state '$(state "$name")' after a remove"
done
[ ! -e "$site" ] || fail "$site is left behind"
if (cd "$work" && "$python" -I -c 'import korvelgraphline' 2>/dev/null); then
  fail "korvelgraphline still imports after removal"
fi
echo "python package: built, installed, imported from a clean interpreter, removed without a trace"
