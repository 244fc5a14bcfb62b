# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh disable=SC2154 # rate, period, attempts and jalv_args: the caller's
# Sourced by the jalv tests: a private JACK server on the dummy driver (a name of
# its own, so a user's server is never touched), the console jalv in it, and a
# client of ours that checks what jalv does. A failed run is run again only when
# it had xruns. Every process started here is stopped by its PID, on failure
# too, and each runs under timeout so none outlives a killed test.
#
# The caller sets `rate`, `period` and `attempts`, calls jack_test_setup, which
# makes the folder $tmp, sets `jalv_args` and calls run_with_jalv.
# `jalv_args` holds the words of one jalv, or of several separated by ";", each
# of which run_with_jalv starts in the same server.

# shellcheck source=tests/support/skip.sh
. "$(dirname "$0")/../support/skip.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# jack_test_setup TOOL...: skips without jackd, jalv, jack_wait or the tools named.
jack_test_setup() {
    needs jackd jalv jack_wait "$@"
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-jalv-test.XXXXXX")
    pids=""
    trap 'stop_all; rm -rf "$tmp"' EXIT
    trap 'exit 1' INT TERM HUP
    # No client may start a server of its own or reach another one.
    export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
}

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

# JACK keeps at most 8 servers in its registry in /dev/shm, and frees the entry
# of one that died without unregistering (killed, or the machine stopped) only
# when a server of the same name starts. So the names come from a small pool per
# user, never one per run, and a name whose server is alive (another run) is
# passed by. Two runs that start together (ctest -j runs the jalv tests side by
# side) would both find a name free, and the second server of that name takes the
# first one's clients down with it. So a run claims a name with a lock beside
# JACK's registry first: fd 4, inherited by everything started here, so the
# kernel drops the lock when the last of them ends, however it ends.
# VORNA_TEST_LOCK_DIR puts the locks elsewhere, for the lock's own test.
lock_dir=${VORNA_TEST_LOCK_DIR:-/dev/shm}

# claim_server_name: sets `server` to a name of the pool with its lock held on
# fd 4. Skips when no lock file can be opened at all: JACK cannot start there.
claim_server_name() {
    uid=$(id -u)
    opened=""
    for slot in 1 2 3 4 5 6 7 8; do
        server=vorna-test-$uid-$slot
        # The open may fail (another user's file of this name, a read-only
        # /dev/shm): through `command`, a failed redirection does not end the shell.
        { command exec 4>>"$lock_dir/$server.lock"; } 2>/dev/null || continue
        opened=yes
        flock -n 4 || continue
        [ "$(jack_wait -s "$server" -c 2>/dev/null)" = running ] || return 0
    done
    exec 4>&-
    [ -n "$opened" ] ||
        skip "JACK cannot start here: JACK and these tests need a writable /dev/shm (no lock file could be opened in $lock_dir)"
    return 1
}

start_server() {
    claim_server_name || return 1
    timeout 120 jackd -n "$server" -S -d dummy -r "$rate" -p "$period" >"$tmp/jackd.log" 2>&1 &
    pids="$pids $!"
    # jack_wait -w gives up at once when the server's socket is not there yet,
    # which happens on a busy machine: asked again until 10 s have passed.
    tries=0
    while [ "$tries" -lt 20 ]; do
        jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 && return 0
        sleep 0.5
        tries=$((tries + 1))
    done
    stop_all
    exec 4>&-
    sed 's/^/    /' "$tmp/jackd.log" 2>/dev/null
    return 1
}

# run_with_jalv WHAT CHECKER ARG...: a fresh server, jalv in it with the words of
# $jalv_args (a jalv for each part between ";"), then `CHECKER SERVER ARG...`.
# Its exit status 0 passes, 2 (a failure in a run with xruns) runs everything
# again up to $attempts times, anything else fails with WHAT.
run_with_jalv() {
    what=$1
    checker=$2
    shift 2
    attempt=1
    while :; do
        start_server || skip "JACK cannot start here: jackd -d dummy did not come up within 10 s (its log above)"
        export JACK_DEFAULT_SERVER="$server"

        # The console jalv quits when its standard input ends: a FIFO held open
        # here keeps it running, and a checker may write commands into it (with
        # one jalv running: several would share what it writes). Its output
        # line by line, so that a checker can read the answers while it runs
        # and a stopped jalv leaves all it printed: jalv.log, then jalv2.log ...
        rm -f "$tmp/jalv.in" "$tmp"/jalv*.log
        mkfifo "$tmp/jalv.in"
        exec 3<>"$tmp/jalv.in"
        log=$tmp/jalv.log
        n=1
        rest=$jalv_args
        while :; do
            words=${rest%%;*}
            # shellcheck disable=SC2086 # the caller's words, none with a space
            timeout 120 stdbuf -oL jalv $words <"$tmp/jalv.in" >"$log" 2>&1 &
            pids="$pids $!"
            [ "$words" != "$rest" ] || break
            rest=${rest#*;}
            n=$((n + 1))
            log=$tmp/jalv$n.log
        done

        # In the background, so that a signal reaches the trap at once.
        timeout 60 "$checker" "$server" "$@" &
        checker_pid=$!
        pids="$pids $checker_pid"
        status=0
        wait "$checker_pid" || status=$?
        exec 3>&-
        stop_all
        [ "$status" -eq 0 ] && return 0
        for log in "$tmp"/jalv*.log; do
            echo "--- jalv's output ($(basename "$log")):"
            sed 's/^/    /' "$log"
        done
        # jalv's client refused by the running server, while other servers
        # start beside it, comes from the machine as xruns do.
        if grep -q "^Failed to connect to audio system" "$tmp"/jalv*.log; then
            [ "$attempt" -lt "$attempts" ] || fail "$what: jalv could not open its client in $attempts runs"
            echo "run $attempt: jalv could not open its client on the running server; running again"
            attempt=$((attempt + 1))
            continue
        fi
        [ "$status" -eq 2 ] || fail "$what (attempt $attempt)"
        [ "$attempt" -lt "$attempts" ] || fail "$what in $attempts runs, each with xruns"
        echo "run $attempt had xruns, which come from the machine; running again"
        attempt=$((attempt + 1))
    done
}
