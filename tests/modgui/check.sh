#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs one check of what modgui.render drew, with a python3 that has the
# modules the check imports (Pillow's PIL for those that read the pictures), or
# skips when it drew nothing.
#   check.sh CHECK.py SOURCE_DIR RENDER_DIR [MODULE...]
set -eu
check=$1 src=$2 dir=$3
shift 3
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
if [ -n "${VORNA_EMULATOR:-}" ]; then
    echo "skipped under emulation ($VORNA_EMULATOR): the pedals are checked natively"
    exit 77
fi
[ -f "$dir/done" ] || skip "the pedals were not drawn (see modgui.render)"
needs_python "$@"
# -B: no byte-code beside the scripts; the source tree is not the build's.
exec "$python" -B "$check" "$src" "$dir"
