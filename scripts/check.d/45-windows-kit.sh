#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base windows
#
# The Windows kit: makes the zip (cmake --workflow --preset windows-kit) and
# checks that it holds exactly the kit's files, that its DLL keeps its two
# exports and its resources but no debug sections, and that it names a
# debug file that matches it. Then uses the kit as a developer would, with
# nothing but the unpacked zip: a C program linked against the import
# library and a C++ program linked against the static library, both built
# with mingw-w64 and run under wine. Skipped, with a message, when the cross
# tools are not installed (scripts/packages.d/windows.list lists them).
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$(pwd)

stage=45-windows-kit
source scripts/lib/windows-stage.sh
windows_stage_needs $cross-gcc-posix $cross-g++-posix $cross-objdump $cross-objcopy wine wineserver python3
windows_stage_scratch

echo "--- making the kit"
windows=build/windows
rm -f "$windows"/korvelgraphline-*-windows-x86_64.zip
cmake --workflow --preset windows-kit >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$windows/CMakeCache.txt")
name=korvelgraphline-$version-windows-x86_64
[ -f "$windows/$name.zip" ] || fail "$windows/$name.zip was not made"
(cd "$work" && cmake -E tar xf "$source/$windows/$name.zip")
kit=$work/$name
[ -d "$kit" ] || fail "the zip does not hold the folder $name"

echo "--- contents"
expected=$(
  printf '%s\n' LICENSE bin/KORVELGRAPHLINE.dll bin/KORVELGRAPHLINE.dll.debug \
    lib/KORVELGRAPHLINE.def lib/KORVELGRAPHLINE.dll.a lib/libkorvelgraphline.a \
    include/korvelgraphline/version.h include/korvelgraphline/config.h
  # Every public header but PNG's: the Windows build has no PNG support.
  (cd include && printf 'include/%s\n' korvelgraphline/*.h | grep -v '/png\.h$')
)
actual=$(cd "$kit" && find . -type f | sed 's|^\./||')
if [ "$(sort <<<"$expected")" != "$(sort <<<"$actual")" ]; then
  diff <(sort <<<"$expected") <(sort <<<"$actual") | grep '^[<>]' >&2 || true
  fail "the kit's files differ from the list above (< missing, > unexpected)"
fi
cmp -s "$kit/lib/KORVELGRAPHLINE.def" library/korvelgraphline.def ||
  fail "lib/KORVELGRAPHLINE.def is not library/korvelgraphline.def"
echo "$(wc -l <<<"$actual") files, as listed"

echo "--- the DLL and its debug file"
dll=$kit/bin/KORVELGRAPHLINE.dll
exports=$($cross-objdump -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' | tr '\n' ';')
[ "$exports" = "0 GraphBar;1 GraphLine;" ] || fail "the DLL exports '$exports'"
python3 tests/platforms/check_pe_resources.py "$dll" library/korvelgraphline.idl "$version"
sections=$($cross-objdump -h "$dll")
if grep -q ' \.debug_' <<<"$sections"; then fail "the DLL still carries debug sections"; fi
grep -q ' \.debug_info' <<<"$($cross-objdump -h "$kit/bin/KORVELGRAPHLINE.dll.debug")" ||
  fail "KORVELGRAPHLINE.dll.debug holds no debug information"
grep -aq 'value_file\.cc' "$kit/bin/KORVELGRAPHLINE.dll.debug" ||
  fail "KORVELGRAPHLINE.dll.debug does not describe the library's own sources"
# .gnu_debuglink: the debug file's name, zero-padded to 4 bytes, and the
# CRC-32 of the debug file, by which a debugger knows it belongs to the DLL.
$cross-objcopy --dump-section .gnu_debuglink="$work/debuglink" "$dll" ||
  fail "the DLL has no .gnu_debuglink section"
python3 - "$work/debuglink" "$kit/bin/KORVELGRAPHLINE.dll.debug" <<'EOF' || fail "the DLL's debug link does not match KORVELGRAPHLINE.dll.debug"
import struct, sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[:link.index(b"\0")]
crc = struct.unpack_from("<I", link, (len(name) + 4) & ~3)[0]
expected = zlib.crc32(open(sys.argv[2], "rb").read()) & 0xFFFFFFFF
print(f"debug link: {name.decode()}, CRC-32 {crc:08x} (the debug file's: {expected:08x})")
sys.exit(0 if name == b"KORVELGRAPHLINE.dll.debug" and crc == expected else 1)
EOF
dll_size=$(stat -c %s "$dll")
debug_size=$(stat -c %s "$kit/bin/KORVELGRAPHLINE.dll.debug")
echo "KORVELGRAPHLINE.dll: $dll_size bytes; its debug information: $debug_size bytes"

echo "--- a C program against the import library, a C++ program against the static library"
run=$work/run
mkdir -p "$run"
$cross-gcc-posix -std=c99 -pedantic -Wall -Wextra -Werror -I"$kit/include" \
  -o "$run/consumer-c.exe" tests/consumer/consumer.c "$kit/lib/KORVELGRAPHLINE.dll.a"
grep -q 'DLL Name: KORVELGRAPHLINE.dll' <<<"$($cross-objdump -p "$run/consumer-c.exe")" ||
  fail "the C program does not import KORVELGRAPHLINE.dll"
cp "$dll" "$run/"
$cross-g++-posix -std=c++17 -Wall -Wextra -Werror -I"$kit/include" -static \
  -o "$run/consumer-cxx.exe" tests/consumer/consumer.cc "$kit/lib/libkorvelgraphline.a"
if grep -qi 'DLL Name: KORVELGRAPHLINE.dll' <<<"$($cross-objdump -p "$run/consumer-cxx.exe")"; then
  fail "the C++ program imports KORVELGRAPHLINE.dll instead of linking the static library"
fi

wineboot --init >/dev/null 2>&1 || true  # the first start of a prefix is slow
(cd "$run" && wine ./consumer-c.exe) || fail "the C program failed under wine"
(cd "$run" && wine ./consumer-cxx.exe cxx-work) || fail "the C++ program failed under wine"
echo "45-windows-kit: $name.zip holds the kit; C through the DLL and C++ through the static library work"
