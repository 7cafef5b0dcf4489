#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Remakes the seed corpus of the value text target in fuzz/value-seeds:
# the example value files and small texts that reach each rule of the
# reader (line breaks, carriage returns, zero bytes, long lines, a last line
# without a break, junk, the 800-entry cap) and of the C interface's
# argument checks (whose choices come from the first bytes). Every seed is
# value text to the target, whatever bytes it holds.
#
#   fuzz/make_value_seeds.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/value-seeds
mkdir -p "$seeds"

cp "$here"/../examples/*.txt "$seeds"/
printf '' >"$seeds/empty.txt"
printf '1\r\n2\r\n3\r\n' >"$seeds/carriage-returns.txt"
printf '12\0 34\n5\n\0\n' >"$seeds/zero-bytes.txt"
{ printf '%0250d\n' 7; printf '8\n9\n'; } >"$seeds/long-line.txt"
printf '4\n5\n6' >"$seeds/no-final-break.txt"
printf 'apples\n inf\n0x10\n1e39\n-1e39\n1e-46\n+.5e1\n' >"$seeds/junk.txt"
seq 1 810 >"$seeds/past-the-cap.txt"
# First byte 0: a known kind and format, nothing null; then three floats.
printf '\0\0\0\0\0\0\200\77\0\0\100\100' >"$seeds/three-floats.txt"
# First byte 0x35: kind and format from the next bytes (2 and 0).
printf '\65\2\0\0\0\0\0\0\0\n' >"$seeds/unknown-kind.txt"
ls "$seeds"
