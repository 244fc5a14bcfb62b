#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The jalv recipe of docs/hosts.md as a newcomer types it, taken from the page:
# its lines run as printed under a private JACK server (the dummy driver, whose
# system:capture ports are silent and whose system:playback ports stand for the
# speakers), with Vorna sweep on JACK's transport (tempo: the page's
# jack_transport line) or on its own rate (free: the page's Free line in place
# of the recipe's first). vorna-test-jack-listen plays a comb of sines into the
# phaser's inputs 1 and 2, records what reaches system:playback and checks it.
#   check-jalv-recipe.sh SOURCE_DIR BUILD_DIR LISTENER tempo|free
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
listener=$3
mode=$4
rate=48000
period=256
attempts=1
phaser="Vorna phaser stereo ext"

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/jack/jalv-under-jack.sh
. "$src/tests/jack/jalv-under-jack.sh"
# shellcheck source=tests/recipes/doc-block.sh
. "$here/doc-block.sh"
jack_test_setup jack_connect jack_lsp jack_transport setsid

page=$src/docs/hosts.md
recipe=$(doc_block "$page" "jalv and JACK" 1)
case $(printf '%s\n' "$recipe" | head -n 1) in
    *jalv*http://vorna-audio.org/lv2/vorna-sweep*) ;;
    *) fail "the first line of the jalv recipe in $page does not start Vorna sweep" ;;
esac
case $mode in
    tempo)
        recipe="$recipe
$(doc_block "$page" "jalv and JACK" 2)"
        cycle=2.4 # 4 beats at 100 BPM
        ;;
    free)
        recipe="$(doc_block "$page" "jalv and JACK" 3)
$(printf '%s\n' "$recipe" | tail -n +2)"
        cycle=1 # the page's 1 Hz
        ;;
    *) fail "mode '$mode': tempo or free" ;;
esac
printf '%s\n' "$recipe" >"$tmp/recipe.sh"
echo "--- the recipe, from $page:"
sed 's/^/    /' "$tmp/recipe.sh"

mkdir "$tmp/lv2"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$build/vorna-sweep.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"
# The recipe's background jobs (jalv, jack_transport, sleep) live in a process
# group of their own, which is stopped by its id at the end, or after two
# minutes whatever happens.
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

# try_recipe: a fresh server, the recipe in it, and what the speakers hear.
try_recipe() {
    start_server || return 4
    export JACK_DEFAULT_SERVER="$server"

    setsid sh "$tmp/recipe.sh" >"$tmp/recipe.log" 2>&1 </dev/null &
    recipe_group=$!
    (
        trap 'kill "$sleeper"' TERM
        sleep 120 &
        sleeper=$!
        wait "$sleeper" && kill -TERM "-$recipe_group"
    ) >/dev/null 2>&1 </dev/null &
    pids="$pids $!"
    status=0
    wait "$recipe_group" || status=$?
    [ "$status" -eq 0 ] || { sed 's/^/    /' "$tmp/recipe.log"; echo "the recipe failed (status $status)"; return 1; }

    status=0
    timeout 60 "$listener" record "$server" 6 "$tmp/heard.wav" "Vorna sweep:sweep" \
        "$phaser:lv2_audio_in_1" "$phaser:lv2_audio_in_2" >"$tmp/sources" || status=$?
    [ "$status" -eq 0 ] ||
        { sed 's/^/    /' "$tmp/recipe.log"; echo "cannot listen to the recipe's ports"; return "$status"; }
    sed 's/^/    /' "$tmp/sources"
    for c in 1 2; do
        [ "$(sed -n "s/^source system:playback_$c //p" "$tmp/sources")" = "$phaser:lv2_audio_out_$c" ] ||
            { sed 's/^/    /' "$tmp/recipe.log"; echo "system:playback_$c hears $(sed -n "s/^source system:playback_$c //p" "$tmp/sources" | tr '\n' ' ')and not the phaser's lv2_audio_out_$c alone"; return 1; }
    done
    "$listener" analyse "$tmp/heard.wav" $cycle ||
        { sed 's/^/    /' "$tmp/recipe.log"; echo "the speakers do not hear the phaser sweep ($mode)"; return 1; }
}

# Now and then a JACK client here fails to open on a server that runs ("jack
# server not running?", "Cannot open ... client", or jack_wait's in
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
    if ! { [ "$status" -eq 2 ] || grep -q -e "server not running" -e "^Cannot open .* client" "$tmp/recipe.log"; } ||
        [ "$attempt" -ge 3 ]; then
        fail "the jalv recipe ($mode)"
    fi
    echo "run $attempt: a client could not open on the running server, or xruns; running again"
    attempt=$((attempt + 1))
done
echo "the jalv recipe ($mode) brings the sweeping phaser to system:playback"
