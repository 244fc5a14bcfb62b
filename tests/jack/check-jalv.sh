#!/bin/sh
# The bundle in jalv, as users of small Linux boxes host it: a private JACK server
# on the dummy driver (a name of its own, so a user's server is never touched), the
# console jalv in it, and vorna-test-jack-player, which checks jalv's ports, plays
# stereo noise and a sweep into them and compares what comes back with lv2file's
# output for the same material. A mismatch is run again only when its run had
# xruns. Every process started here is stopped by its PID, on failure too, and
# each runs under timeout so none outlives a killed test.
#   check-jalv.sh BUILD_DIR PLAYER
set -eu
build=$(cd "$1" && pwd)
player=$2
uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
client="Vorna phaser stereo ext"
rate=48000
period=256
preroll=$((2 * rate)) # a whole number of periods, so both hosts' blocks line up
stereo_phase=90
attempts=3

skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v jackd >/dev/null 2>&1 || skip "JACK cannot start here: jackd is not installed (scripts/install-deps installs jackd2)"
for tool in jalv jack_wait lv2file sox; do
    command -v $tool >/dev/null 2>&1 || fail "$tool is missing; run scripts/install-deps"
done
[ -x "$build/tools/sweep/vorna-sweep" ] || fail "vorna-sweep is not built in $build"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-jalv-test.XXXXXX")
pids=""
# Last started, first stopped: clients leave the server before it goes, so that
# it removes their semaphores from /dev/shm.
stop_all() {
    reversed=""
    for pid in $pids; do
        reversed="$pid $reversed"
    done
    for pid in $reversed; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=""
}
trap 'stop_all; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP

# The material: 2 s of seeded stereo pink noise and a 1 Hz sweep, as three
# channels; lv2file gets the same after a preroll of silence.
sox -V1 -R -D -n -r $rate -c 2 -e float -b 32 "$tmp/noise.wav" synth 2 pinknoise gain -6
"$build/tools/sweep/vorna-sweep" --shape ramp-up --rate 1 --length 2 --sample-rate $rate "$tmp/sweep.wav"
sox -V1 -D -M "$tmp/noise.wav" "$tmp/sweep.wav" -e float -b 32 "$tmp/material.wav"
sox -V1 -D "$tmp/material.wav" -e float -b 32 "$tmp/preroll.wav" pad ${preroll}s 0
mkdir "$tmp/lv2"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"
lv2file -b $period -i "$tmp/preroll.wav" -o "$tmp/expected.wav" \
    -c 1:lv2_audio_in_1 -c 2:lv2_audio_in_2 -c 3:lv2_audio_in_3 -p stereo_phase:$stereo_phase \
    "$uri" >"$tmp/lv2file.log" 2>&1 || { cat "$tmp/lv2file.log"; fail "lv2file failed"; }

# No client may start a server of its own or reach another one.
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
# JACK keeps at most 8 servers in its registry in /dev/shm, and frees the entry
# of one that died without unregistering (killed, or the machine stopped) only
# when a server of the same name starts. So the names come from a small pool,
# never one per run, and a name whose server is alive (another run) is passed by.
start_server() {
    for slot in 1 2 3 4 5 6 7 8; do
        server=vorna-test-$slot
        [ "$(jack_wait -s "$server" -c 2>/dev/null)" = running ] && continue
        timeout 120 jackd -n "$server" -S -d dummy -r $rate -p $period >"$tmp/jackd.log" 2>&1 &
        pids="$pids $!"
        jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 && return 0
        stop_all
        break
    done
    sed 's/^/    /' "$tmp/jackd.log" 2>/dev/null
    return 1
}
attempt=1
while :; do
    start_server || skip "JACK cannot start here: jackd -d dummy did not come up within 10 s (its log above)"
    export JACK_DEFAULT_SERVER="$server"

    # The console jalv quits when its standard input ends: a FIFO held open here
    # keeps it running.
    rm -f "$tmp/jalv.in"
    mkfifo "$tmp/jalv.in"
    exec 3<>"$tmp/jalv.in"
    timeout 120 jalv -c stereo_phase=$stereo_phase "$uri" <"$tmp/jalv.in" >"$tmp/jalv.log" 2>&1 &
    pids="$pids $!"

    # In the background, so that a signal reaches the trap at once.
    timeout 60 "$player" "$server" "$client" "$tmp/material.wav" "$tmp/expected.wav" $preroll &
    player_pid=$!
    pids="$pids $player_pid"
    status=0
    wait "$player_pid" || status=$?
    exec 3>&-
    stop_all
    [ "$status" -eq 0 ] && break
    echo "--- jalv's output:"
    sed 's/^/    /' "$tmp/jalv.log"
    [ "$status" -eq 2 ] || fail "jalv's output is not lv2file's (attempt $attempt)"
    [ "$attempt" -lt "$attempts" ] || fail "jalv's output differed in $attempts runs, each with xruns"
    echo "run $attempt had xruns, which come from the machine; running again"
    attempt=$((attempt + 1))
done
echo "jalv under JACK gives lv2file's output, one period late"
