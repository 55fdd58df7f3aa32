#!/usr/bin/env bash
# Test functions of a test program run where no thread beyond the test's own two (the
# program and Qt Test's watchdog) can be started: as an ordinary user whose processes are
# capped at two. Work the program would hand to another thread must then be done on the
# one it has, not end the program.
#
#   without_threads.sh TEST_PROGRAM TEST_FUNCTION...
#
# Exits 77 (skipped) unless started as root, which it needs to become that user.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to run as an ordinary user"; exit 77; }
command -v setpriv >/dev/null && command -v prlimit >/dev/null ||
    { echo "skipped: setpriv or prlimit missing"; exit 77; }
# A user of its own: the cap counts every process of the user, and no other test uses it.
uid=48230
while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
setpriv --reuid="$uid" --regid="$uid" --clear-groups test -x "$1" ||
    { echo "skipped: $1 is out of an ordinary user's reach"; exit 77; }
# Leak checking at exit needs a thread of its own; leaks are checked in the test's
# ordinary run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec setpriv --reuid="$uid" --regid="$uid" --clear-groups prlimit --nproc=2 "$@"
