#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs one check of what modgui.render drew, or skips when it drew nothing.
#   check.sh CHECK.py SOURCE_DIR RENDER_DIR
set -eu
check=$1 src=$2 dir=$3
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
[ -f "$dir/done" ] || skip "the pedals were not drawn (see modgui.render)"
# -B: no byte-code beside the scripts; the source tree is not the build's.
exec python3 -B "$check" "$src" "$dir"
