# SPDX-License-Identifier: MIT
#
# Sourced by the Windows stages of scripts/check.d after they set $stage
# (their name, for messages): skips the stage when one of the tools named
# by windows_stage_needs is missing, and gives it fail(), a scratch
# directory $work and a wine prefix inside it, both removed at the end.
cross=x86_64-w64-mingw32

windows_stage_needs() {  # TOOL...
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$stage: skipped: $tool is not installed"
      exit 0
    fi
  done
}

fail() {
  echo "$stage: FAILED: $*" >&2
  exit 1
}

windows_stage_scratch() {
  work=$(mktemp -d)
  export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
}
