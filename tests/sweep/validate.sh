#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Validates Vorna sweep's Turtle files (or Vorna phaser's, which take the
# sweep's fragments) against the installed LV2 schemas, and the MOD classes and
# properties they use against their statement in mod-classes.ttl (and Ardour's
# inline display against tests/display/inline-display.ttl), and with them
# the files of any bundle about their plugins (their presets).
#   validate.sh manifest.ttl description.ttl [schema.ttl | FILE.ttl ...]
# The Turtle is written to draw no message at all: the only lines allowed
# are the closing count and the validator's note about a schema file that
# Debian does not ship.
set -u
# shellcheck source=tests/support/skip.sh
. "$(dirname "$0")/../support/skip.sh"
# lv2_validate runs sord_validate, which Debian ships apart from it.
needs lv2_validate sord_validate
out=$(lv2_validate "$@" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || { echo "validate.sh: lv2_validate failed ($status)"; exit 1; }
printf '%s\n' "$out" | grep -q '^Found 0 errors among [0-9]* files' ||
    { echo "validate.sh: the validator did not report 0 errors"; exit 1; }
unexpected=$(printf '%s\n' "$out" | sed 's/^Found 0 errors among [0-9]* files (checked [0-9]* restrictions)//' |
    grep -vx -e '' -e 'Skipping file /usr/lib/lv2/core.lv2/lv2core.doap.ttl')
if [ -n "$unexpected" ]; then
    echo "validate.sh: unexpected messages:"
    printf '%s\n' "$unexpected"
    exit 1
fi
