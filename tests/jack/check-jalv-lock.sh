#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# How the jalv tests claim their server's name (claim_server_name in
# jalv-under-jack.sh), with the locks in a folder of the test's own and a
# stand-in for jack_wait, so that no JACK server is asked and none is started:
# a name that another user's file, another run's lock or a running server holds
# is passed by, and where no lock file can be opened at all the test skips with
# one line that says JACK needs a writable /dev/shm.
#   check-jalv-lock.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorna-jalv-lock-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
user=$(id -u)
failures=0
fail() {
    echo "FAIL ($case): $*" >&2
    failures=$((failures + 1))
}

# claim NAME DIR [RUNNING_SLOT]: claims a name with its locks in DIR, the server
# of RUNNING_SLOT alive. Leaves the exit status in $status and in $scratch/out what
# it printed, then `claimed NAME` and whether the lock was still held.
claim() {
    case=$1
    status=0
    (
        export VORNA_TEST_LOCK_DIR="$2"
        # The skip itself is checked here, as a test run without the switch sees it.
        unset VORNA_NO_SKIP
        running=${3:-}
        # shellcheck source=tests/jack/jalv-under-jack.sh
        . "$here/jalv-under-jack.sh"
        jack_wait() {
            if [ "$2" = "vorna-test-$user-$running" ]; then echo running; else echo "not running"; fi
        }
        claim_server_name
        echo "claimed $server"
        # A lock of another process: it must fail while this one holds the name.
        flock -n "$2/$server.lock" true || echo "held"
    ) >"$scratch/out" 2>&1 || status=$?
    echo "--- $case: exit $status"
    cat "$scratch/out"
}
# expect_claimed SLOT: the name of SLOT was claimed and is held, silently.
expect_claimed() {
    [ "$status" -eq 0 ] || fail "exit $status"
    printf 'claimed vorna-test-%s-%s\nheld\n' "$user" "$1" | cmp -s - "$scratch/out" ||
        fail "not the name of slot $1, held, without a word"
}

fresh() {
    rm -rf "$scratch/locks"
    mkdir "$scratch/locks"
    echo "$scratch/locks"
}

# A file of that name that cannot be opened, as another user's lock cannot
# (a folder cannot be opened for writing, by root neither).
locks=$(fresh)
mkdir "$locks/vorna-test-$user-1.lock"
claim "another user's file holds the first name" "$locks"
expect_claimed 2

# Another run holds the first name's lock.
locks=$(fresh)
exec 5>>"$locks/vorna-test-$user-1.lock"
flock -n 5
claim "another run holds the first name" "$locks"
exec 5>&-
expect_claimed 2

claim "a server of the first name is running" "$(fresh)" 1
expect_claimed 2

# No lock file can be opened: a folder under a regular file, which binds root too.
claim "no lock file can be opened" /dev/null/shm
[ "$status" -eq 77 ] || fail "exit $status, not the jalv tests' skip"
[ "$(wc -l <"$scratch/out")" -eq 1 ] || fail "not one line"
grep -q '^skipped: JACK cannot start here: .*need a writable /dev/shm' "$scratch/out" ||
    fail "does not say that JACK and the tests need a writable /dev/shm"

[ "$failures" -eq 0 ] || exit 1
echo "the jalv tests claim a name of their own, or say that /dev/shm is not writable"
