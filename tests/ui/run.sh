#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs one of this folder's Python checks in an X server of its own: Xvfb on
# a display number it picks itself (-displayfd), so that tests running side
# by side never share one, stopped by its PID when the check ends.
#   run.sh SOURCE_DIR CHECK.py|CHECK.sh ARG...
set -eu
src=$1
check=$2
shift 2

# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
case $check in
    check-leaks.py) needs valgrind ;;
    check-jalv.sh) needs jalv.gtk3 jackd jack_wait ;;
esac
needs Xvfb
needs_python PIL

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-ui-test.XXXXXX")
xvfb=""
trap '[ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
# 24-bit colour, so that the screenshots hold what the UIs drew, and room for
# the largest UI at scale 2 (a window off the screen cannot be read); no TCP.
# No reset when the last client leaves: a client that connects while the
# server resets is refused ("Cannot open display"), as a jalv after the one
# before it quit was.
Xvfb -displayfd 5 -screen 0 2048x2048x24 -nolisten tcp -noreset 5>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
tries=0
while ! [ -s "$tmp/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        sed 's/^/    /' "$tmp/xvfb.log" >&2
        skip "Xvfb did not start within 10 s (its log above)"
    fi
    sleep 0.1
done
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
# -B: the checks import their neighbours, and write no bytecode beside them.
case $check in
    *.sh) python=$python sh "$src/tests/ui/$check" "$src" "$tmp" "$@" ;;
    *) "$python" -B "$src/tests/ui/$check" "$src" "$tmp" "$@" ;;
esac
