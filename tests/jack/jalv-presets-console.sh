#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The checker of check-jalv-presets.sh, run by run_with_jalv while the console
# jalv runs a plugin: it types jalv's commands into jalv's input and reads the
# answers from its output.
#   jalv-presets-console.sh SERVER TMP PRESET_URI
# In TMP: jalv.in and jalv.log (jalv's input and output), presets.expected (the
# "URI (label)" lines lilv reads), values.start (the "symbol value" lines jalv
# was started with) and values.expected (those of PRESET_URI).
# Exit status 0 when jalv lists the presets and loads PRESET_URI, 1 otherwise.
set -eu
tmp=$2
preset=$3
log=$tmp/jalv.log

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
say() {
    printf '%s\n' "$1" >"$tmp/jalv.in"
}
# What jalv printed since line $1, without the prompts before each answer.
since() {
    tail -n +"$(($1 + 1))" "$log" | sed 's/^\(> \)*//'
}
# "symbol value" for each control of the last complete `controls` answer since
# line $1, or nothing before one is complete: one that names every control of
# values.start.
controls_since() {
    since "$1" | awk -v start="$tmp/values.start" '
        BEGIN { while ((getline line <start) > 0) { split(line, f, " "); want[f[1]] = 1; wanted++ } }
        $2 == "=" && NF == 3 { value[$1] = $3; order[++n] = $1
            if (($1 in want) && !($1 in named)) { named[$1] = 1; got++ } }
        END { if (got == wanted) for (i = 1; i <= n; i++) if (!(order[i] in seen)) { seen[order[i]] = 1; print order[i], value[order[i]] } }' |
        grep -v '^lv2_enabled ' | sort
}
# Whether the "symbol value" lines of files $1 and $2 name the same controls
# with the same values, to jalv's six decimals.
same_values() {
    join "$1" "$2" | awk -v want="$(wc -l <"$2")" '
        { d = $2 - $3; if (d < 0) d = -d; m = $3 < 0 ? -$3 : $3; if (d > 1e-4 * (m > 1 ? m : 1)) bad = 1; n++ }
        END { exit !(n == want && !bad) }'
}
# Ask for the controls until they are $1's values, for up to 60 s: a loaded
# machine can keep jalv busy for many seconds.
await_controls() {
    tries=0
    while :; do
        mark=$(wc -l <"$log")
        say controls
        sleep 0.2
        controls_since "$mark" >"$tmp/values.now"
        [ -s "$tmp/values.now" ] && same_values "$tmp/values.now" "$1" && return 0
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || return 1
    done
}

sort "$tmp/values.start" >"$tmp/start.sorted"
sort "$tmp/values.expected" >"$tmp/expected.sorted"
same_values "$tmp/start.sorted" "$tmp/expected.sorted" && fail "the start values are the preset's: the load would show nothing"
awk 'NR == FNR { start[$1] = $2; next } ($1 in start) && start[$1] == $2 { print $1; exit 1 }' \
    "$tmp/start.sorted" "$tmp/expected.sorted" >/dev/null || fail "a start value is the preset's"

# `presets` prints "URI (label)" for each preset jalv found.
count=$(wc -l <"$tmp/presets.expected")
mark=$(wc -l <"$log")
say presets
tries=0
while [ "$(since "$mark" | grep -c '^http')" -lt "$count" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "jalv listed $(since "$mark" | grep -c '^http') of the $count presets in 60 s"
    sleep 0.1
done
since "$mark" | grep '^http' | sort >"$tmp/presets.listed"
cmp -s "$tmp/presets.listed" "$tmp/presets.expected" || fail "jalv lists:
$(cat "$tmp/presets.listed")
where lilv reads:
$(cat "$tmp/presets.expected")"
echo "jalv lists the $count presets lilv reads"

await_controls "$tmp/start.sorted" || fail "jalv's controls are not the ones it was started with:
$(cat "$tmp/values.now")"
say "preset $preset"
await_controls "$tmp/expected.sorted" || fail "after 'preset $preset' jalv's controls are:
$(cat "$tmp/values.now")
where the preset holds:
$(cat "$tmp/expected.sorted")"
echo "jalv loads $preset: $(tr '\n' ' ' <"$tmp/values.now")"
