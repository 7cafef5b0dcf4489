#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base robustness
#
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz, PNG support included, and runs
# each for 60 seconds from its seed corpus: fuzz/seeds for the BMP targets,
# fuzz/seeds-png for the PNG reader, fuzz/value-seeds for value text. A
# crash, a leak, a sanitizer report, a broken invariant, a timeout or running
# out of memory fails the stage; the input that did it is kept in
# build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${KORVEL_FUZZ_SECONDS:-60}

cmake --preset fuzz
cmake --build --preset fuzz

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in decode_bmp_fuzzer:seeds probe_fuzzer:seeds decode_png_fuzzer:seeds-png \
    value_text_fuzzer:value-seeds; do
  target=${entry%%:*}
  seeds=fuzz/${entry#*:}
  mkdir -p "$work/$target"
  echo "fuzzing $target for $seconds s"
  # The first corpus directory takes new inputs; the committed seeds stay
  # as they are.
  if ! build/fuzz/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work/$target" "$seeds" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "30-fuzz: $target failed; the input is in $artifacts" >&2
    exit 1
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  echo "$target: $executions executions, corpus $(ls "$work/$target" | wc -l) new inputs, no findings"
done
