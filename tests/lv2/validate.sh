#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Validates the bundle's Turtle files against the installed LV2 schemas, and
# with them the files of any bundle about the phaser (its presets).
#   validate.sh manifest.ttl description.ttl [FILE.ttl...]
# The description uses the MOD vocabulary, whose schema is not installed, and puts
# doap:maintainer on the plugin itself; the validator's messages about exactly
# these are expected, and every other message fails.
set -u
plugin='http://vorna-audio.org/lv2/vorna-phaser-stereo-ext'
mod='http://moddevices.com/ns/mod#'

# shellcheck source=tests/support/skip.sh
. "$(dirname "$0")/../support/skip.sh"
# lv2_validate runs sord_validate, which Debian ships apart from it.
needs lv2_validate sord_validate
out=$(lv2_validate "$@" 2>&1)
printf '%s\n' "$out"

# One record per message: its first line and its indented detail lines, joined by " | ".
records=$(printf '%s\n' "$out" | awk '
    /^[ \t]/ { sub(/^[ \t]+/, ""); record = record " | " $0; next }
    { if (record != "") print record; record = $0 }
    END { if (record != "") print record }')

expected_undefined() {
    printf '%s\n' \
        "error: Use of undefined property | $plugin | ${mod}$1 | $2" \
        "error: Property <${mod}$1> has no label | $plugin | ${mod}$1 | $2"
}
allowed=$( {
    expected_undefined brand 'ORV'
    expected_undefined label 'Vorna phaser stereo ext'
    # The validator names the packaged schema list, one file of which Debian does not ship.
    echo 'Skipping file /usr/lib/lv2/core.lv2/lv2core.doap.ttl'
} )

status=0
if ! printf '%s\n' "$records" | grep -q '^Found [0-9]* errors among '; then
    echo "validate.sh: the validator did not finish"
    status=1
fi
unexpected=$(printf '%s\n' "$records" | while IFS= read -r record; do
    [ -z "$record" ] && continue
    case "$record" in
        "Found "[0-9]*" errors among "*) continue ;;
        "error: Subject not in domain <http://usefulinc.com/ns/doap#Project> | $plugin | http://usefulinc.com/ns/doap#maintainer | "*)
            continue ;;
    esac
    printf '%s\n' "$allowed" | grep -qxF -- "$record" || printf '%s\n' "$record"
done)
if [ -n "$unexpected" ]; then
    echo "validate.sh: unexpected messages:"
    printf '%s\n' "$unexpected"
    status=1
fi
exit $status
