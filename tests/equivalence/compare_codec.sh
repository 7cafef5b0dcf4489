#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Compares the BMP codec of this tree with that of a previous revision, in
# one process: the previous revision's image sources are compiled with
# their namespace renamed (korvel -> korvel_previous) and linked beside the
# static library of a build of this tree.
#
# Usage: tests/equivalence/compare_codec.sh [REVISION [BUILD_DIRECTORY [IMAGES [SEED]]]]
#   REVISION         the revision to compare with (default: main)
#   BUILD_DIRECTORY  a build of this tree with the static library
#                    (default: build/release)
set -eu

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
revision=${1:-main}
build=${2:-$root/build/release}
images=${3:-3000}
seed=${4:-1}
work=$build/codec-equivalence
cxx=${CXX:-g++}
flags="-std=c++17 -O2 -ffp-contract=off -DKORVEL_STATIC"

if [ ! -f "$build/libkorvelgraphline.a" ]; then
  echo "compare_codec: $build/libkorvelgraphline.a is missing: build the library first" >&2
  exit 2
fi

rm -rf "$work"
mkdir -p "$work/previous" "$work/objects" "$work/scratch"
git -C "$root" archive "$revision" image include | tar -x -C "$work/previous"

previous="-Dkorvel=korvel_previous -I$work/previous -I$work/previous/include -I$build/include"
for source in "$work"/previous/image/*.cc; do
  case $(basename "$source") in png_*) continue ;; esac
  $cxx $flags $previous -c "$source" -o "$work/objects/previous_$(basename "$source" .cc).o"
done
here=$(dirname "$0")
$cxx $flags $previous -DCODEC_SIDE=previous_side -c "$here/codec_side.cc" \
  -o "$work/objects/previous_side.o"
$cxx $flags -I"$root" -I"$root/include" -I"$build/include" -DCODEC_SIDE=current_side \
  -DCODEC_SIDE_IN_MEMORY -c "$here/codec_side.cc" -o "$work/objects/current_side.o"
$cxx $flags -c "$here/codec_equivalence.cc" -o "$work/objects/codec_equivalence.o"
$cxx -o "$work/codec_equivalence" "$work"/objects/*.o "$build/libkorvelgraphline.a" \
  $(pkg-config --libs spng 2>/dev/null || true)

"$work/codec_equivalence" "$work/scratch" "$images" "$seed"
