#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the Debian packages, installs the runtime package and
# python3-korvelgraphline, and uses the module from a clean interpreter
# outside the source and build trees (python3 -I: no PYTHONPATH, no user
# site directory, not the current directory): a chart compared byte for byte
# with GraphBar of the installed shared library, and the pixel view. Then
# removes the packages again, also when a step fails. Needs root.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
  echo "python package: skipped, installing packages needs root"
  exit 0
fi

runtime=libkorvelgraphline1
package=python3-korvelgraphline
version=1.0.0.1
python=/usr/bin/python3
site=/usr/lib/python3/dist-packages/korvelgraphline
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lock=/tmp/korvel-apt.lock  # shared with other package installs on the machine

fail() { echo "python package: FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# dpkg gives up at once when another program holds its lock (an apt-get
# elsewhere on the machine): try again every 5 seconds, for 10 minutes at
# most.
dpkg_waiting() {
  local output tries=0
  until output=$(flock -w 600 "$lock" dpkg "$@" 2>&1); do
    if grep -q 'locked by another process' <<<"$output" && [ "$tries" -lt 120 ]; then
      tries=$((tries + 1))
      sleep 5
      continue
    fi
    echo "$output" >&2
    return 1
  done
  echo "$output"
}

work=$(mktemp -d)
packages_in=no
cleanup() {
  local status=$?
  if [ "$packages_in" = yes ]; then
    dpkg_waiting --purge "$package" "$runtime" >/dev/null || status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP  # through the cleanup as well

if ! "$python" -c 'import pybind11' 2>/dev/null && [ ! -d /usr/lib/cmake/pybind11 ]; then
  echo "python package: skipped, pybind11 is not installed (scripts/install-deps)"
  exit 0
fi

rm -f build/deb/*.deb
cmake --workflow --preset deb
runtime_deb=$(ls build/deb/${runtime}_${version}_*.deb)
package_deb=$(ls build/deb/${package}_${version}_*.deb) || fail "no $package was built"

# Its control fields and contents.
depends=$(dpkg-deb -f "$package_deb" Depends)
grep -qF "$runtime (= $version)" <<<"$depends" || fail "$package does not depend on $runtime (= $version)"
series=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
grep -qF "python3 (>= $series)" <<<"$depends" || fail "$package does not depend on python3 (>= $series)"
[ "$(dpkg-deb -f "$package_deb" Section)" = python ] || fail "$package is not in section python"
files=$(dpkg-deb -c "$package_deb" | awk '{print $6}' | sed 's|^\./|/|')
for file in __init__.py __init__.pyi py.typed; do
  grep -qx "$site/$file" <<<"$files" || fail "$package lacks $site/$file"
done
grep -q "^$site/_korvelgraphline\.cpython-.*\.so$" <<<"$files" || fail "$package lacks the extension module"
grep -q '\.so\.1\|/include/' <<<"$files" && fail "$package holds files of the other packages"

if installed "$package" || installed "$runtime"; then
  echo "python package: note: replacing an earlier installation, removed at the end"
fi
packages_in=yes
dpkg_waiting -i "$runtime_deb" "$package_deb" >/dev/null
installed "$package" || fail "$package did not install"

echo "--- import korvelgraphline from a clean interpreter in $work"
cd "$work"
"$python" -I - "$site" "/usr/lib/$multiarch/libkorvelgraphline.so.1" <<'PYTHON' || fail "the installed module"
import ctypes, os, sys
import korvelgraphline as kgl

site, library = sys.argv[1], sys.argv[2]
assert os.path.dirname(kgl.__file__) == site, kgl.__file__
assert kgl.__version__ == "1.0.0.1"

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
cd - >/dev/null

packages_in=no
dpkg_waiting --purge "$package" "$runtime" >/dev/null
installed "$package" && fail "$package is still installed"
[ ! -e "$site" ] || fail "$site is left behind"
if (cd "$work" && "$python" -I -c 'import korvelgraphline' 2>/dev/null); then
  fail "korvelgraphline still imports after removal"
fi
echo "python package: built, installed, imported from a clean interpreter, removed"
