#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The C and C++ sources are laid out as .clang-format says: clang-format
# would change nothing. Run on the files git tracks, so that build trees and
# unpacked archives are left out.
#
# Usage: source_format_test.sh SOURCE_DIR
# Exits 77 (skipped) without clang-format, or outside a git work tree.
set -u
source=$1
if ! command -v clang-format >/dev/null; then
  echo "source format: skipped, clang-format is not installed"
  exit 77
fi
if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "source format: skipped, $source is not a git work tree"
  exit 77
fi
cd "$source"
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "FAIL: run clang-format -i on the files named above"
  exit 1
fi
echo "source format: ${#files[@]} files as .clang-format lays them out"
