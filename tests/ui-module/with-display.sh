#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs a test program on an X display: the one DISPLAY names, or a private
# Xvfb server (xvfb-run -a picks a free display number, so that tests beside
# each other do not meet). The server stays as it is when its last client
# goes (-noreset): a reset would refuse the next test case's connection.
#   with-display.sh PROGRAM [ARGUMENT...]
set -eu
# shellcheck source=tests/support/skip.sh
. "$(dirname "$0")/../support/skip.sh"
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi
needs xvfb-run Xvfb
exec xvfb-run -a -s "-screen 0 1600x1600x24 -noreset" "$@"
