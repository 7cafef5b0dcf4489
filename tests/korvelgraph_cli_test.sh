#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The host program as a user runs it: charts from files and pipes, the guards
# that keep it from destroying its own inputs, failed writes that leave the
# old chart whole, batches, help, version and the errors.
set -u
program=$1
examples=$2
source "$(dirname "$0")/cli_helpers.sh"

expect_error() {  # description command...: exit status 1 and a one-line message
  expect_status 1 "$@"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: the error is one line: $(cat "$work/err")"
}
expect_message() {  # text description: stderr holds text
  grep -qF -- "$1" "$work/err" || fail "$2: stderr says '$(cat "$work/err")', not '$1'"
}
no_temporaries() {  # directory description
  [ -z "$(find "$1" -maxdepth 1 -name '.*' ! -name . -print -quit)" ] || fail "$2: a temporary file was left"
}
# As root, whom no permission stops, the permission cases run as nobody.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$work"

monthly=$examples/monthly.txt
for kind in bar line; do
  expect_status 0 "$kind chart" "$program" "$kind" "$monthly" "$work/$kind.bmp"
  [ "$(stat -c %s "$work/$kind.bmp" 2>/dev/null)" = 1440054 ] || fail "$kind chart size"
  [ ! -s "$work/err" ] || fail "$kind chart: stderr is not empty: $(cat "$work/err")"
  expect_error "$kind into a missing directory" "$program" "$kind" "$monthly" "$work/no/x.bmp"
  expect_message "no/x.bmp: cannot write: No such file or directory" "$kind into a missing directory"
  expect_error "$kind onto a full disk" "$program" "$kind" "$monthly" /dev/full
  expect_status 1 "$kind with too few arguments" "$program" "$kind" "$monthly"
done

# A missing value file: the axes-only chart and a warning; --strict makes it
# an error that writes nothing.
expect_status 0 "missing value file" "$program" bar "$work/none.txt" "$work/axes.bmp"
expect_message "warning: $work/none.txt: cannot read: No such file or directory" "missing value file"
[ "$(stat -c %s "$work/axes.bmp" 2>/dev/null)" = 1440054 ] || fail "missing value file: no axes-only chart"
cp "$work/bar.bmp" "$work/kept.bmp"
expect_error "--strict with a missing value file" "$program" bar --strict "$work/none.txt" "$work/kept.bmp"
cmp -s "$work/kept.bmp" "$work/bar.bmp" || fail "--strict: the old chart was changed"
expect_error "--strict with a directory as value file" "$program" line "$work" "$work/new.bmp" --strict
expect_message "cannot read: Is a directory" "--strict with a directory"
[ ! -e "$work/new.bmp" ] || fail "--strict wrote a chart"

# The program never draws over its own value file, by any name.
mkdir "$work/d"
seq 10 >"$work/v.txt"
cp "$work/v.txt" "$work/v.orig"
ln -s v.txt "$work/link.bmp"
for out in "$work/v.txt" "$work/d/../v.txt" "$work/link.bmp"; do
  expect_error "OUT $out is the value file" "$program" bar "$work/v.txt" "$out"
  expect_message "is the value file" "OUT $out is the value file"
  expect_status 1 "OUT $out is the value file, with --force" "$program" bar --force "$work/v.txt" "$out"
done
cmp -s "$work/v.txt" "$work/v.orig" || fail "the value file was changed"
# Swapped arguments: an OUT that is not an image is refused without --force.
expect_error "swapped arguments" "$program" line "$work/bar.bmp" "$work/v.txt"
expect_message "exists and is not a BMP or PNG file" "swapped arguments"
cmp -s "$work/v.txt" "$work/v.orig" || fail "swapped arguments: the value file was changed"
expect_status 0 "--force replaces a file that is not an image" "$program" bar --force "$monthly" "$work/v.txt"
cmp -s "$work/v.txt" "$work/bar.bmp" || fail "--force: not the chart"
: >"$work/empty.bmp"
expect_status 0 "an empty OUT holds nothing to lose" "$program" bar "$monthly" "$work/empty.bmp"
expect_status 0 "an old chart is replaced" "$program" bar "$monthly" "$work/line.bmp"
cmp -s "$work/line.bmp" "$work/bar.bmp" || fail "the old chart was not replaced"

# Failed writes leave the old chart whole: a file-size limit below a chart.
"$program" line "$examples/long-series.txt" "$work/good.bmp"
cp "$work/good.bmp" "$work/good.orig"
bash -c "trap '' XFSZ; ulimit -f 1000; exec \"\$0\" bar \"\$1\" \"\$2\"" \
  "$program" "$monthly" "$work/good.bmp" >"$work/out" 2>"$work/err" && fail "chart past a file-size limit succeeded"
expect_message "good.bmp: cannot write: File too large" "file-size limit"
cmp -s "$work/good.bmp" "$work/good.orig" || fail "file-size limit: the old chart was damaged"
no_temporaries "$work" "file-size limit"

# Errors that tell the truth, and targets written through.
expect_error "a directory as OUT" "$program" bar "$monthly" "$work/d"
expect_message "d: cannot write: Is a directory" "a directory as OUT"
mkdir "$work/closed"
"$program" bar "$examples/with-negatives.txt" "$work/closed/old.bmp"
chmod 666 "$work/closed/old.bmp"
chmod 555 "$work/closed"
expect_error "a new chart in a read-only directory" "${as_user[@]}" "$program" bar "$monthly" "$work/closed/new.bmp"
expect_message "closed/new.bmp: cannot write: Permission denied" "a read-only directory"
expect_status 0 "a writable chart in a read-only directory" "${as_user[@]}" "$program" bar "$monthly" "$work/closed/old.bmp"
cmp -s "$work/closed/old.bmp" "$work/bar.bmp" || fail "a read-only directory: the writable chart was not written"
chmod 755 "$work/closed"
"$program" bar "$monthly" /dev/stdout >"$work/stdout.bmp" 2>"$work/err" || fail "/dev/stdout: $(cat "$work/err")"
cmp -s "$work/stdout.bmp" "$work/bar.bmp" || fail "/dev/stdout: not the chart"
"$program" bar "$monthly" /dev/stdout 2>"$work/err" | cmp -s - "$work/bar.bmp" || fail "/dev/stdout into a pipe"

# Pipelines: "-" reads standard input and writes standard output, never to
# a terminal.
seq 100 >"$work/seq.txt"
"$program" line "$work/seq.txt" "$work/seq.bmp"
seq 100 | "$program" line - - 2>"$work/err" | cmp -s - "$work/seq.bmp" || fail "seq 100 | line - -: $(cat "$work/err")"
seq 100 | "$program" line - "$work/from-stdin.bmp" && cmp -s "$work/from-stdin.bmp" "$work/seq.bmp" ||
  fail "line - OUT"
script -qec "\"$program\" bar \"$monthly\" -" /dev/null >"$work/tty" 2>&1 && fail "image bytes were written to a terminal"
grep -q "refusing to write image bytes to a terminal" "$work/tty" || fail "terminal: $(cat "$work/tty")"

# PNG, where the program has it: by OUT's name or --format, from a pipe too;
# the picture is the BMP chart's.
if "$program" bar "$monthly" "$work/bar.png" 2>/dev/null; then
  "$program" convert "$work/bar.png" "$work/bar-from-png.bmp" --depth 24
  cmp -s "$work/bar-from-png.bmp" "$work/bar.bmp" || fail "the PNG chart does not hold the BMP chart's pixels"
  "$program" bar --format png - - <"$monthly" | cmp -s - "$work/bar.png" || fail "bar --format png - -"
  "$program" bar --format bmp "$monthly" "$work/really-bmp.png" && cmp -s "$work/really-bmp.png" "$work/bar.bmp" ||
    fail "--format bmp under a .png name"
  mkdir "$work/png-batch"
  expect_status 0 "a PNG batch" "$program" bar --format png --out-dir "$work/png-batch" "$monthly"
  cmp -s "$work/png-batch/monthly.png" "$work/bar.png" || fail "a PNG batch: not the PNG chart"
else
  echo "korvelgraph has no PNG: the PNG chart cases are skipped"
fi

# --report: one summary line.
expect_status 0 "--report" "$program" bar --report "$work/seq.txt" "$work/r.bmp"
expect_message "korvelgraph: $work/seq.txt: 101 lines read, 100 values plotted, maximum 100; 1440054 bytes written to $work/r.bmp" "--report"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "--report: one line"

# Batch: every file into a directory, past a bad one, on two threads.
mkdir "$work/batch" "$work/charts"
for i in 1 2 3 4 5; do seq $((i * 7)) >"$work/batch/s$i.txt"; done
expect_status 1 "a batch with a missing file" "$program" bar --jobs 2 --out-dir "$work/charts" \
  "$work/batch/s1.txt" "$work/batch/s2.txt" "$work/batch/missing.txt" "$work/batch/s3.txt" \
  "$work/batch/s4.txt" "$work/batch/s5.txt"
expect_message "$work/batch/missing.txt: cannot read: No such file or directory" "batch failure named"
expect_message "1 of 6 charts failed" "batch summary"
for i in 1 2 3 4 5; do
  "$program" bar "$work/batch/s$i.txt" "$work/single.bmp"
  cmp -s "$work/charts/s$i.bmp" "$work/single.bmp" || fail "batch chart s$i differs from a single run"
done
[ ! -e "$work/charts/missing.bmp" ] || fail "batch: a chart of a missing file"
no_temporaries "$work/charts" "batch"
expect_status 0 "a batch that succeeds" "$program" line --out-dir "$work/charts" "$work/batch/s1.txt" "$work/batch/s2.txt"
[ ! -s "$work/err" ] || fail "a batch off a terminal is quiet: $(cat "$work/err")"
script -qec "\"$program\" bar --out-dir \"$work/charts\" \"$work/batch/s1.txt\" \"$work/batch/s2.txt\"" \
  /dev/null >"$work/tty" 2>&1 || fail "a batch on a terminal: $(cat "$work/tty")"
grep -q "2 of 2 charts" "$work/tty" || fail "a batch on a terminal shows no progress: $(cat "$work/tty")"
cp "$work/batch/s1.txt" "$work/s1.txt"
expect_error "two files to one name" "$program" bar --out-dir "$work/charts" "$work/batch/s1.txt" "$work/s1.txt"
expect_message "would both be drawn to" "two files to one name"
expect_error "--out-dir that is a file" "$program" bar --out-dir "$work/bar.bmp" "$work/seq.txt"
expect_error "--jobs without a batch" "$program" bar --jobs 2 "$monthly" "$work/x.bmp"
expect_error "--jobs 0" "$program" bar --jobs 0 --out-dir "$work/charts" "$monthly"
expect_error "an unknown format" "$program" bar --format gif "$monthly" "$work/x.bmp"
expect_error "an unknown option" "$program" bar --fast "$monthly" "$work/x.bmp"

expect_status 0 "--help" "$program" --help
grep -q "korvelgraph bar \[--force\] \[--strict\]" "$work/out" || fail "--help lists bar with its options"
expect_status 0 "--version" "$program" --version
grep -q "^korvelgraph 1.0.0.1$" "$work/out" || fail "--version prints the version"
expect_status 1 "unknown command" "$program" frobnicate
expect_status 1 "no command" "$program"

[ "$failures" -eq 0 ] && echo "korvelgraph: all checks passed"
exit "$failures"
