#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The library's manual pages agree with the headers they describe: GraphBar(3)
# names both chart functions and shows their declarations exactly as
# graph.h has them, korvelgraphline(3) shows the version query as version.h
# declares it and names every public header, every page
# carries the project's version, and groff renders each without a warning.
#
# Usage: manual_pages_test.sh VERSION INCLUDE_DIR GENERATED_INCLUDE_DIR PAGE...
# Exits 77 (skipped) when groff is not installed.
set -u
version=$1
include=$2
generated=$3
shift 3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! command -v groff >/dev/null; then
  echo "manual pages: skipped, groff is not installed"
  exit 77
fi

# A page as plain text, without line breaks of its own and with runs of
# blanks made one.
render() { groff -man -Tascii -P-cbou -rLL=200n "$1" 2>/dev/null | tr -s ' '; }
pages=("$@")
page() {  # NAME: the path of the page of that file name, if given
  local path
  for path in "${pages[@]}"; do
    [ "$(basename "$path")" = "$1" ] && echo "$path"
  done
}
# The exported functions of a header, one declaration a line, as a page's
# SYNOPSIS shows them.
declarations() {
  grep -E '^KORVEL_EXPORT [^(]+\(.*\);$' "$1" | sed 's/^KORVEL_EXPORT //' | tr -s ' '
}
# Each declaration of a header appears whole, on a line of its own, in the
# SYNOPSIS of a page (rendered as text).
synopsis_declares() {  # PAGE_NAME RENDERED_TEXT HEADER
  local synopsis declaration found
  synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<<"$2" | sed 's/^ *//')
  found=$(declarations "$3")
  [ -n "$found" ] || fail "$(basename "$3") declares no exported function"
  while read -r declaration; do
    grep -qxF "$declaration" <<<"$synopsis" ||
      fail "$1: the SYNOPSIS lacks '$declaration' as $(basename "$3") declares it"
  done <<<"$found"
}

for manual in "${pages[@]}"; do
  name=$(basename "$manual")
  warnings=$(groff -man -ww -z "$manual" 2>&1)
  [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
  grep -q "^\.TH .* \"KorvelGraphLine $version\"" "$manual" ||
    fail "$name: the title line does not carry KorvelGraphLine $version"
done

graph_bar=$(page GraphBar.3)
if [ -n "$graph_bar" ]; then
  text=$(render "$graph_bar")
  grep -A1 '^NAME' <<<"$text" | grep -q 'GraphBar, GraphLine' ||
    fail "GraphBar.3: NAME does not name GraphBar and GraphLine"
  synopsis_declares GraphBar.3 "$text" "$include/korvelgraphline/graph.h"
fi

overview=$(page korvelgraphline.3)
if [ -n "$overview" ]; then
  text=$(render "$overview")
  synopsis_declares korvelgraphline.3 "$text" "$generated/korvelgraphline/version.h"
  for header in "$include"/korvelgraphline/*.h "$generated"/korvelgraphline/*.h; do
    file=korvelgraphline/$(basename "$header")
    grep -q "/usr/include/$file" <<<"$text" || fail "korvelgraphline.3: FILES does not describe $file"
  done
fi

[ "$failures" -eq 0 ] && echo "manual pages: all checks passed"
exit "$failures"
