#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs tools/modgui-render/render.py for the tests: it says, and exits 77 for a skip,
# when python3, node, mustache.js or Chromium is missing. Under emulation the
# pedals are checked natively: nothing here depends on the processor, and the
# data tool is built for the emulated one.
#   render.sh SOURCE_DIR DATA_TOOL BUILD_DIR OUT_DIR [--no-browser]
set -eu
src=$1 tool=$2 build=$3 out=$4
shift 4
if [ -n "${VORNA_EMULATOR:-}" ]; then
    echo "skipped under emulation ($VORNA_EMULATOR): the pedals are checked natively"
    exit 77
fi
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs python3
# -B: no byte-code beside the scripts; the source tree is not the build's.
exec python3 -B "$src/tools/modgui-render/render.py" --data-tool "$tool" --build "$build" --out "$out" "$@"
