#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# korvelgraph info and convert as a user runs them: the header fields, every
# depth, the gray table, and the errors.
set -u
program=$1
examples=$2
data=$3
source "$(dirname "$0")/cli_helpers.sh"

expect_error() {  # description command...: exit status 1 and a one-line message
  expect_status 1 "$@"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: the error is one line"
}
field() { sed -n "s/^$1: //p" "$work/out"; }
bytes_at() { od -An -tu1 -j "$1" -N "$2" "$3" | tr -s ' ' | sed 's/^ //'; }

"$program" bar "$examples/monthly.txt" "$work/chart.bmp" || fail "drawing the input chart"

expect_status 0 "info of a chart" "$program" info "$work/chart.bmp"
cat >"$work/expected" <<'END'
bfType: 0x4D42
bfSize: 1440054
bfOffBits: 54
biWidth: 800
biHeight: 600
biBitCount: 24
biCompression: 0
biSizeImage: 1440000
resolution: 3780 x 3780 pixels per metre
END
cmp -s "$work/out" "$work/expected" || fail "info of a chart prints: $(cat "$work/out")"

expect_status 0 "info of a file with a short table" "$program" info "$data/pillow-8bit-11x5-short-table.bmp"
[ "$(field bfOffBits)" = 82 ] && [ "$(field biBitCount)" = 8 ] && [ "$(field biWidth)" = 11 ] ||
  fail "info of the 8-bit fixture: $(cat "$work/out")"

# Every depth: the file size and the depth the probes see.
for case in 1:60062 4:240118 8:481078 16:960066 24:1440054 32:1920054; do
  depth=${case%%:*} size=${case#*:}
  expect_status 0 "convert to $depth bits" "$program" convert "$work/chart.bmp" "$work/d$depth.bmp" --depth "$depth"
  [ "$(stat -c %s "$work/d$depth.bmp" 2>/dev/null)" = "$size" ] || fail "$depth bits: file size"
  expect_status 0 "info at $depth bits" "$program" info "$work/d$depth.bmp"
  [ "$(field biBitCount)" = "$depth" ] || fail "$depth bits: biBitCount $(field biBitCount)"
done
# The red bars of the chart are in both standard tables: back at 24 bits
# the picture is the chart again.
expect_status 0 "convert 8 bits back to 24" "$program" convert "$work/d8.bmp" "$work/back.bmp" --depth 24
cmp -s "$work/back.bmp" "$work/chart.bmp" || fail "8 bits and back changed the chart"
expect_status 0 "convert keeps the depth" "$program" convert "$work/d4.bmp" "$work/same.bmp"
cmp -s "$work/same.bmp" "$work/d4.bmp" || fail "a 4-bit file saved again differs"

expect_status 0 "gray table at 8 bits" "$program" convert "$work/chart.bmp" "$work/gray.bmp" --gray --depth 8
[ "$(bytes_at $((54 + 4 * 200)) 4 "$work/gray.bmp")" = "200 200 200 0" ] || fail "gray entry 200"
[ "$(bytes_at $((54 + 4 * 255)) 4 "$work/gray.bmp")" = "255 255 255 0" ] || fail "gray entry 255"
expect_status 0 "gray table at 4 bits" "$program" convert "$work/chart.bmp" "$work/gray4.bmp" --depth 4 --gray
[ "$(bytes_at $((54 + 4 * 3)) 4 "$work/gray4.bmp")" = "51 51 51 0" ] || fail "gray entry 3 of 16"
expect_status 0 "16-bit bit fields to 24 bits" "$program" convert "$data/magick-16bit-565-7x5.bmp" "$work/565.bmp" --depth 24

# Rescale: the new size per mode, combined with a depth; the result is 24-bit
# unless a depth is asked for.
for case in "P 50:400:300:24" "p 200:1600:1200:24" "W 160:160:120:8" "H 75:100:75:24" "f 100:100:75:4"; do
  IFS=: read -r rescale width height depth <<<"$case"
  set -- --rescale $rescale
  [ "$depth" = 24 ] || set -- "$@" --depth "$depth"
  expect_status 0 "rescale $rescale" "$program" convert "$work/chart.bmp" "$work/r.bmp" "$@"
  "$program" info "$work/r.bmp" >"$work/out" 2>/dev/null
  [ "$(field biWidth)x$(field biHeight)@$(field biBitCount)" = "${width}x${height}@$depth" ] ||
    fail "rescale $rescale: $(field biWidth)x$(field biHeight)@$(field biBitCount)"
done
expect_status 0 "rescale to 100 percent" "$program" convert "$work/chart.bmp" "$work/r.bmp" --rescale P 100
cmp -s "$work/r.bmp" "$work/chart.bmp" || fail "P 100 changed the chart"
expect_status 0 "rescale an indexed file" "$program" convert "$work/d8.bmp" "$work/r.bmp" --rescale P 25
"$program" info "$work/r.bmp" >"$work/out" 2>/dev/null
[ "$(field biBitCount)" = 24 ] || fail "a rescaled 8-bit file is written at 24 bits"
for bad in "X 50" "PP 50" "P 0" "P -5" "P 12x" "W 99999999999"; do
  expect_error "rescale '$bad'" "$program" convert "$work/chart.bmp" "$work/x.bmp" --rescale $bad
done
expect_error "rescale without a size" "$program" convert "$work/chart.bmp" "$work/x.bmp" --rescale P
expect_error "rescale too large" "$program" convert "$work/chart.bmp" "$work/x.bmp" --rescale P 2000000000

# Errors.
printf 'BM' >"$work/short.bmp"
printf 'just some text, long enough to hold the two headers of a bitmap file.\n' >"$work/text.bmp"
expect_error "info of a missing file" "$program" info "$work/none.bmp"
grep -q "none.bmp" "$work/err" || fail "the error names the missing file"
expect_error "info of a directory" "$program" info "$work"
expect_error "info of a short file" "$program" info "$work/short.bmp"
expect_error "info of a text file" "$program" info "$work/text.bmp"
expect_error "info without a file" "$program" info
expect_error "convert a missing file" "$program" convert "$work/none.bmp" "$work/x.bmp"
expect_error "convert a text file" "$program" convert "$work/text.bmp" "$work/x.bmp"
grep -q "not a BMP or PNG file" "$work/err" || fail "a text file is reported as not an image: $(cat "$work/err")"
printf '\0\0 two zero bytes, then enough bytes to hold the two headers of a bitmap.' >"$work/zeros.bmp"
expect_error "info of a file that begins with zero bytes" "$program" info "$work/zeros.bmp"
grep -q "not a BMP file" "$work/err" || fail "info: zero bytes: $(cat "$work/err")"
expect_error "convert a file that begins with zero bytes" "$program" convert "$work/zeros.bmp" "$work/x.bmp"
grep -q "not a BMP or PNG file" "$work/err" || fail "convert: zero bytes: $(cat "$work/err")"
printf 'BM and the rest of the headers is nonsense, but long enough for them......' >"$work/bm.bmp"
expect_error "convert a file the reader refuses" "$program" convert "$work/bm.bmp" "$work/x.bmp"
grep -q "rejected" "$work/err" || fail "a refused file is reported as rejected"
for depth in 0 2 7 64 -8 abc 8x ""; do
  expect_error "unknown depth '$depth'" "$program" convert "$work/chart.bmp" "$work/x.bmp" --depth "$depth"
  grep -q "unknown depth" "$work/err" || fail "depth '$depth': message"
done
expect_error "gray at 24 bits" "$program" convert "$work/chart.bmp" "$work/x.bmp" --gray
expect_error "depth without a value" "$program" convert "$work/chart.bmp" "$work/x.bmp" --depth
expect_error "unknown option" "$program" convert "$work/chart.bmp" "$work/x.bmp" --fast
expect_error "one file only" "$program" convert "$work/chart.bmp"
expect_error "three files" "$program" convert "$work/chart.bmp" "$work/x.bmp" "$work/y.bmp"
expect_error "output into a missing directory" "$program" convert "$work/chart.bmp" "$work/no/x.bmp"
grep -q "no/x.bmp" "$work/err" || fail "the error names the output"
expect_error "output onto a full disk" "$program" convert "$work/chart.bmp" /dev/full

# PNG, where the program has it: written by name or by --format, read back
# to the same pixels, and refused with the reason where the reader cannot
# take a file exactly.
if "$program" convert "$work/chart.bmp" "$work/probe.png" 2>/dev/null; then
  [ "$(head -c 4 "$work/probe.png" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "OUT.png is not a PNG file"
  expect_status 0 "convert a PNG back to BMP" "$program" convert "$work/probe.png" "$work/from-png.bmp" --depth 24
  cmp -s "$work/from-png.bmp" "$work/chart.bmp" || fail "BMP to PNG and back changed the chart"
  expect_status 0 "--format png under another name" "$program" convert "$work/chart.bmp" "$work/named.bmp" --format png
  cmp -s "$work/named.bmp" "$work/probe.png" || fail "--format png: not the PNG file"
  expect_status 0 "--format bmp under a .png name" "$program" convert "$work/probe.png" "$work/odd.png" --format bmp --depth 24
  cmp -s "$work/odd.png" "$work/chart.bmp" || fail "--format bmp: not the BMP file"
  expect_error "a 16-bit PNG" "$program" convert "$data/../../fuzz/seeds-png/hand-16bit-1x1.png" "$work/x.bmp"
  grep -q "rejected: 16-bit" "$work/err" || fail "a 16-bit PNG: $(cat "$work/err")"
  expect_error "an unknown format" "$program" convert "$work/chart.bmp" "$work/x.bmp" --format gif
else
  echo "korvelgraph has no PNG: the PNG cases are skipped"
fi

# Conversion in place: the input is replaced by its conversion, and a
# conversion that cannot be written whole leaves the input as it was.
cp "$work/d4.bmp" "$work/in-place.bmp"
expect_status 0 "convert a file onto itself" "$program" convert "$work/in-place.bmp" "$work/in-place.bmp" --depth 8
"$program" convert "$work/d4.bmp" "$work/d4-to-8.bmp" --depth 8
cmp -s "$work/in-place.bmp" "$work/d4-to-8.bmp" || fail "convert in place differs from convert to a new file"
cp "$work/chart.bmp" "$work/photo.bmp"
bash -c "trap '' XFSZ; ulimit -f 1000; exec \"\$0\" convert \"\$1\" \"\$1\" --rescale P 130" \
  "$program" "$work/photo.bmp" >"$work/out" 2>"$work/err" && fail "convert past a file-size limit succeeded"
grep -q "photo.bmp: cannot write: File too large" "$work/err" || fail "file-size limit: $(cat "$work/err")"
cmp -s "$work/photo.bmp" "$work/chart.bmp" || fail "a failed convert in place damaged its input"
[ -z "$(find "$work" -maxdepth 1 -name '.*' -print -quit)" ] || fail "a temporary file was left"

# An output directory the user cannot write is reported as such. As root,
# whom no permission stops, this runs as an ordinary user.
mkdir "$work/closed" && chmod 555 "$work/closed" && chmod 755 "$work"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
expect_error "output into a read-only directory" "${as_user[@]}" "$program" convert "$work/chart.bmp" "$work/closed/x.bmp"
grep -q "closed/x.bmp: cannot write: Permission denied" "$work/err" || fail "read-only directory: $(cat "$work/err")"

expect_status 0 "--help" "$program" --help
grep -q "korvelgraph convert IN OUT \[--format bmp|png\] \[--depth N\] \[--gray\] \[--rescale MODE SIZE\]" "$work/out" || fail "--help lists convert"
grep -q "korvelgraph info FILE.bmp" "$work/out" || fail "--help lists info"

[ "$failures" -eq 0 ] && echo "korvelgraph info/convert: all checks passed"
exit "$failures"
