# SPDX-License-Identifier: MIT
#
# Sourced by the stages of scripts/check.d that install this project's
# Debian packages, after they set $stage (their name, for messages) and the
# array packages (what the cleanup purges). Skips the stage unless it runs
# as root, and gives it: apt_get, which waits for the package system's lock
# at most KORVEL_APT_LOCK_TIMEOUT seconds (default 600); fail; state; a lock
# that keeps the package stages of different work trees apart (the packages
# are the machine's); a scratch directory $work; and a cleanup that purges
# the packages once the stage has set packages_in=yes, whatever happens.
if [ "$(id -u)" -ne 0 ]; then
  echo "$stage: skipped, installing packages needs root"
  exit 0
fi

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="${KORVEL_APT_LOCK_TIMEOUT:-600}" \
    -y -q "$@"
}

fail() { echo "$stage: FAIL: $*" >&2; exit 1; }

# The package's state as dpkg knows it: "ii" installed, "rc" removed with
# its configuration kept, nothing at all when it is gone.
state() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | tr -d ' ' || true)
  [ "$status" = un ] || echo "$status"
}

exec 9>/tmp/korvel-apt.lock
flock -w "${KORVEL_APT_LOCK_TIMEOUT:-600}" 9 || fail "another package stage holds /tmp/korvel-apt.lock"

work=$(mktemp -d)
packages_in=no
cleanup() {
  local status=$?
  if [ "$packages_in" = yes ]; then
    apt_get purge "${packages[@]}" >/dev/null || status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP  # through the cleanup as well
