#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The jalv recipe of docs/hosts.md as a newcomer types it, taken from the page:
# its lines run as printed, in one shell, under a private JACK server (the
# dummy driver, whose system:capture ports are silent and whose
# system:playback ports stand for the speakers), with Vorna sweep on JACK's
# transport (tempo: the recipe as it is, jack_transport at 100 BPM) or on its
# own rate (free: the page's Free line in place of the recipe's Vorna sweep
# line). vorna-test-jack-listen plays a comb of sines into the phaser's inputs
# 1 and 2, records what reaches system:playback and checks it. In tempo, the
# shell then runs the Presets section's jalv lines, and jalv's answers must be
# what lilv reads (QUERY is vorna-test-preset-query). Then the page's stop
# lines: they must succeed and leave neither a program of the recipe nor a
# port of its clients; and in tempo the whole recipe runs a second time on
# the same server, where the clients must have their names again.
#   check-jalv-recipe.sh SOURCE_DIR BUILD_DIR LISTENER QUERY tempo|free
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
listener=$3
query=$4
mode=$5
rate=48000
period=256
attempts=1
phaser="Vorna phaser stereo ext"
phaser_uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/jack/jalv-under-jack.sh
. "$src/tests/jack/jalv-under-jack.sh"
# shellcheck source=tests/recipes/doc-block.sh
. "$here/doc-block.sh"
jack_test_setup jack_connect jack_lsp jack_transport setsid stdbuf

page=$src/docs/hosts.md
start=$(doc_block "$page" "jalv and JACK" 1)
stop=$(doc_block "$page" "jalv and JACK" 2)
free=$(doc_block "$page" "jalv and JACK" 3)
presets=$(doc_block "$page" Presets 1)
sweep_line='^jalv http://vorna-audio.org/lv2/vorna-sweep '
[ "$(printf '%s\n' "$start" | grep -c "$sweep_line")" = 1 ] ||
    fail "the jalv recipe in $page does not start Vorna sweep in one line"
case $free in
    *jalv*sync=1*http://vorna-audio.org/lv2/vorna-sweep*) ;;
    *) fail "the third block of jalv and JACK in $page is not the Free line: $free" ;;
esac
[ -n "$stop" ] || fail "no stop lines after the jalv recipe in $page"
loaded=$(printf '%s\n' "$presets" | sed -n 's/^echo preset \(http[^ ]*\) .*/\1/p')
[ -n "$loaded" ] || fail "the Presets section of $page loads no preset into the recipe's jalv"
case $mode in
    tempo)
        recipe=$start
        cycle=2.4 # 4 beats at 100 BPM
        runs=2
        ;;
    free)
        recipe=$(printf '%s\n' "$start" | awk -v free="$free" -v line="$sweep_line" '$0 ~ line { print free; next } { print }')
        cycle=1 # the page's 1 Hz
        runs=1
        ;;
    *) fail "mode '$mode': tempo or free" ;;
esac

mkdir "$tmp/lv2"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$build/vorna-phaser-stereo-ext-presets.lv2" \
    "$build/vorna-sweep.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"
"$query" list "$phaser_uri" >"$tmp/presets.expected" 2>"$tmp/query.log" ||
    { cat "$tmp/query.log"; fail "lilv reads no presets of the phaser"; }
"$query" values "$loaded" 2>"$tmp/query.log" | awk '{ print $2, $3 }' | sort >"$tmp/values.expected"
[ -s "$tmp/values.expected" ] || { cat "$tmp/query.log"; fail "lilv reads no values of $loaded"; }

# The shell of a run: the recipe, then, at the test's word on the FIFO go,
# the preset lines (first run in tempo), then, at its next word, the stop
# lines. The markers started and asked say how far it got.
mkfifo "$tmp/go"
exec 5<>"$tmp/go"
write_shell() {
    {
        echo "set -e"
        printf '%s\n' "$recipe"
        echo ": >'$tmp/started'"
        echo "read word <'$tmp/go'"
        if [ "$1" = with-presets ]; then
            printf '%s\n' "$presets"
            echo ": >'$tmp/asked'"
            echo "read word <'$tmp/go'"
        fi
        printf '%s\n' "$stop"
    } >"$tmp/recipe.sh"
}

# The shell and every program it starts (jalv, jack_transport) live in a
# process group of their own, which is stopped by its id at the end, or after
# two minutes whatever happens.
recipe_group=""
# A jalv told to stop can hang in closing its client; the group has 5 s to go,
# before the server does, and is then killed.
stop_recipe() {
    [ -n "$recipe_group" ] || return 0
    kill -TERM "-$recipe_group" 2>/dev/null || true
    tries=0
    while kill -0 "-$recipe_group" 2>/dev/null && [ "$tries" -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "-$recipe_group" 2>/dev/null || true
    recipe_group=""
}
trap 'stop_recipe; stop_all; rm -rf "$tmp"' EXIT

show_log() { sed 's/^/    /' "$tmp/recipe.log"; }

# await WHAT CONDITION...: runs the condition every 0.1 s until it holds, for
# up to 60 s while the recipe's shell runs.
await() {
    what=$1
    shift
    tries=0
    until "$@"; do
        kill -0 "$recipe_group" 2>/dev/null || { show_log; echo "the recipe's shell ended before $what"; return 1; }
        tries=$((tries + 1))
        [ "$tries" -lt 600 ] || { show_log; echo "no $what within 60 s"; return 1; }
        sleep 0.1
    done
}
exists() { [ -e "$1" ]; }

# jalv's answers in the log, without the prompts before them.
answers() { sed 's/^\(> \)*//' "$tmp/recipe.log"; }
# Every preset lilv reads listed, and the last value jalv printed of each of
# the phaser's controls the loaded preset's, to jalv's six decimals.
answered() {
    [ "$(answers | grep -Fx -f "$tmp/presets.expected" | sort -u | wc -l)" = "$(wc -l <"$tmp/presets.expected")" ] ||
        return 1
    answers | awk '$2 == "=" && NF == 3 { value[$1] = $3 } END { for (s in value) print s, value[s] }' |
        sort | join - "$tmp/values.expected" >"$tmp/values.now"
    awk -v want="$(wc -l <"$tmp/values.expected")" '
        { d = $2 - $3; if (d < 0) d = -d; m = $3 < 0 ? -$3 : $3; if (d > 1e-4 * (m > 1 ? m : 1)) bad = 1; n++ }
        END { exit !(n == want && !bad) }' "$tmp/values.now"
}
# Whether the recipe's process group has ended, and no port of its clients is
# on the server, within 20 s.
all_gone() {
    tries=0
    while kill -0 "-$recipe_group" 2>/dev/null || jack_lsp 2>/dev/null | grep -q '^Vorna '; do
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || return 1
        sleep 0.1
    done
}

# run_recipe N: the shell of run N on the running server, and what the
# speakers hear; then the presets (run 1 in tempo) and the stop lines.
run_recipe() {
    rm -f "$tmp/started" "$tmp/asked"
    asks=""
    [ "$1" != 1 ] || [ "$mode" != tempo ] || asks=with-presets
    write_shell "$asks"
    [ "$1" -gt 1 ] || { echo "--- the recipe, from $page, as the run's shell runs it:"; sed 's/^/    /' "$tmp/recipe.sh"; }
    # Line by line, as jalv writes to a terminal: its answers reach the log
    # while it runs.
    setsid stdbuf -oL sh "$tmp/recipe.sh" >"$tmp/recipe.log" 2>&1 </dev/null &
    recipe_group=$!
    (
        trap 'kill "$sleeper"' TERM
        sleep 120 &
        sleeper=$!
        wait "$sleeper" && kill -TERM "-$recipe_group"
    ) >/dev/null 2>&1 </dev/null &
    pids="$pids $!"
    await "the end of the recipe's lines" exists "$tmp/started" || return 1

    status=0
    timeout 60 "$listener" record "$server" 6 "$tmp/heard.wav" "Vorna sweep:sweep" \
        "$phaser:lv2_audio_in_1" "$phaser:lv2_audio_in_2" >"$tmp/sources" || status=$?
    [ "$status" -eq 0 ] || { show_log; echo "cannot listen to the recipe's ports"; return "$status"; }
    sed 's/^/    /' "$tmp/sources"
    for c in 1 2; do
        [ "$(sed -n "s/^source system:playback_$c //p" "$tmp/sources")" = "$phaser:lv2_audio_out_$c" ] ||
            { show_log; echo "system:playback_$c hears $(sed -n "s/^source system:playback_$c //p" "$tmp/sources" | tr '\n' ' ')and not the phaser's lv2_audio_out_$c alone"; return 1; }
    done
    "$listener" analyse "$tmp/heard.wav" $cycle || {
        show_log
        echo "JACK's transport: $(timeout 2 jack_showtime 2>/dev/null | head -n 1)"
        echo "the speakers do not hear the phaser sweep ($mode, run $1)"
        return 1
    }

    if [ -n "$asks" ]; then
        echo go >&5
        await "the end of the preset lines" exists "$tmp/asked" || return 1
        await "list of the $(wc -l <"$tmp/presets.expected") presets and the controls of $loaded from jalv" answered ||
            { echo "jalv's controls: $(tr '\n' ' ' <"$tmp/values.now")"; echo "lilv's: $(tr '\n' ' ' <"$tmp/values.expected")"; return 1; }
        # The controls jalv started with differ from the preset's, so that the
        # load shows.
        answers | awk '$2 == "=" && NF == 3 && !($1 in value) { value[$1] = $3; print $1, $3 }' | sort |
            join - "$tmp/values.expected" | awk '{ d = $2 - $3; if (d < 0) d = -d; if (d > 1e-4) moved = 1 } END { exit !moved }' ||
            { show_log; echo "$loaded holds the controls jalv starts with: its load would show nothing"; return 1; }
        echo "the preset lines: jalv lists the $(wc -l <"$tmp/presets.expected") presets lilv reads and loads $loaded"
    fi

    echo go >&5
    status=0
    wait "$recipe_group" || status=$?
    [ "$status" -eq 0 ] || { show_log; echo "the stop lines failed (status $status)"; return 1; }
    all_gone ||
        { ps -o pid,args -g "$recipe_group" 2>/dev/null | sed 's/^/    /'; jack_lsp | sed 's/^/    /'; echo "the stop lines leave the recipe's programs or ports behind"; return 1; }
    recipe_group=""
    echo "run $1: the stop lines end every program of the recipe"
}

# try_recipe: a fresh server, the recipe's runs in it.
try_recipe() {
    start_server || return 4
    export JACK_DEFAULT_SERVER="$server"
    n=1
    while [ "$n" -le "$runs" ]; do
        run_recipe "$n" || return $?
        n=$((n + 1))
    done
}

# Now and then a JACK client here fails to open or to join a server that runs
# ("jack server not running?", "Cannot open ... client", jack_transport's
# "cannot activate client", or jack_wait's in
# start_server: status 4) while other
# servers start beside it, or the listener fails in a run with xruns (status
# 2): these come from the machine, and such a run is run again, up to three
# runs.
attempt=1
while :; do
    status=0
    try_recipe || status=$?
    stop_recipe
    stop_all
    exec 4>&-
    [ "$status" -eq 0 ] && break
    if [ "$status" -eq 4 ]; then
        [ "$attempt" -lt 3 ] || skip "JACK cannot start here: jackd -d dummy did not come up in 3 tries (its log above)"
        echo "run $attempt: the server did not come up, or its first client could not open; running again"
        attempt=$((attempt + 1))
        continue
    fi
    if ! { [ "$status" -eq 2 ] || grep -q -e "server not running" -e "^Cannot open .* client" -e "cannot activate client" "$tmp/recipe.log"; } ||
        [ "$attempt" -ge 3 ]; then
        fail "the jalv recipe ($mode)"
    fi
    echo "run $attempt: a client could not open on the running server, or xruns; running again"
    attempt=$((attempt + 1))
done
echo "the jalv recipe ($mode) brings the sweeping phaser to system:playback, and its stop lines end it$([ "$runs" -gt 1 ] && echo ", twice")"
