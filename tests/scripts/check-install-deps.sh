#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs scripts/install-deps against stand-ins for id, dpkg-query, dpkg, sudo,
# apt-get and sleep and checks what a user sees: silence when everything is there,
# the one line to run as root when there is no way to become root, the settings
# that must survive sudo, one clear line when no mirror answers, a wait for
# another apt that holds apt's locks and one clear line when it does not let go,
# and a cross build's architecture added before the package lists are read. PATH
# holds only the stand-ins and the plain tools the script uses, so this machine's
# own sudo and apt-get never run.
#   check-install-deps.sh SOURCE_DIR
set -eu
script=$1/scripts/install-deps
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-install-deps-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
failures=0
fail() {
    echo "FAIL ($case): $*" >&2
    failures=$((failures + 1))
}

bin=$tmp/bin
mkdir "$bin"
# The programs themselves, not the shell's built-ins of the same name.
program() {
    for dir in $(echo "$PATH" | tr ':' ' '); do
        [ -x "$dir/$1" ] && echo "$dir/$1" && return
    done
    echo "FAIL: $1 not found" >&2
    exit 1
}
for tool in sh env true grep awk date mktemp rm cat tail; do
    ln -s "$(program $tool)" "$bin/$tool"
done

# FAKE_UID: what id -u says. FAKE_INSTALLED=all|none: what dpkg-query finds.
# FAKE_MIRROR=up|down: whether apt-get can reach a mirror. FAKE_HELD: the locks
# another apt holds, with apt 2.6's words: none, lists (apt-get update's,
# throughout), lists-2 (for the first two updates) or dpkg (longer than the
# install waits). The packages asked
# about go to $tmp/queried, the calls of sudo and apt-get to $tmp/calls, the
# sleeps to $tmp/slept.
cat >"$bin/id" <<'EOF'
#!/bin/sh
echo "$FAKE_UID"
EOF
cat >"$bin/dpkg-query" <<EOF
#!/bin/sh
for p; do :; done
echo "\$p" >>"$tmp/queried"
[ "\$FAKE_INSTALLED" = all ] || exit 1
printf 'install ok installed'
EOF
# Like the real one, sudo starts the command with a reset environment.
cat >"$bin/sudo" <<EOF
#!/bin/sh
echo "sudo \$*" >>"$tmp/calls"
exec env -i PATH="\$PATH" FAKE_MIRROR="\$FAKE_MIRROR" FAKE_HELD="\$FAKE_HELD" "\$@"
EOF
cat >"$bin/apt-get" <<EOF
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} DEBCONF_NOWARNINGS=\${DEBCONF_NOWARNINGS:-} \$*" >>"$tmp/calls"
# An update that fails on the lock leaves the lists without what it would have
# added (a new architecture's packages), so the install then finds none of them.
case "\$FAKE_HELD \$*" in
    lists*update*)
        updates=0
        [ ! -f "$tmp/updates" ] || read -r updates <"$tmp/updates"
        echo \$((updates + 1)) >"$tmp/updates"
        if [ "\$FAKE_HELD" = lists ] || [ "\$updates" -lt 2 ]; then
            echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
            echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
            : >"$tmp/stale"
            exit 100
        fi
        rm -f "$tmp/stale"
        exit 0 ;;
    *--print-uris*) ;;
    "dpkg "*install*)
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
        exit 100 ;;
    *install*)
        if [ -f "$tmp/stale" ]; then
            echo "E: Unable to locate package lv2-dev:arm64" >&2
            exit 100
        fi ;;
esac
case "\$FAKE_MIRROR \$*" in
    "up "*--print-uris*)
        echo "'http://mirror/pool/main/g/gcc/g++_12_amd64.deb' g++_12_amd64.deb 120000000 SHA256:0"
        echo "'http://mirror/pool/main/s/sox/sox_14_amd64.deb' sox_14_amd64.deb 50000000 SHA256:0" ;;
    "up "*) ;;
    "down "*update*)
        echo "W: Failed to fetch http://mirror/debian/dists/bookworm/InRelease  Could not connect to mirror:80 - connect (111: Connection refused)"
        echo "W: Some index files failed to download. They have been ignored, or old ones used instead." ;;
    "down "*)
        for p in g++ clang cmake sox lv2file; do echo "E: Unable to locate package \$p"; done
        exit 100 ;;
esac
EOF
# No other architecture is known yet; adding one is logged with the calls.
cat >"$bin/dpkg" <<EOF
#!/bin/sh
[ "\$1" = --print-foreign-architectures ] || echo "dpkg \$*" >>"$tmp/calls"
EOF
cat >"$bin/sleep" <<EOF
#!/bin/sh
echo "\$1" >>"$tmp/slept"
EOF
chmod +x "$bin"/id "$bin"/dpkg-query "$bin"/sudo "$bin"/apt-get "$bin"/dpkg "$bin"/sleep

# run NAME UID INSTALLED MIRROR SUDO(yes|no) [OPTION...]: runs the script with
# the options, leaving its exit status in $status and its standard output,
# standard error and calls in $tmp. The locks another apt holds: $held.
held=none
run() {
    case=$1 uid=$2 installed=$3 mirror=$4 use_sudo=$5
    shift 5
    rm -f "$tmp/calls" "$tmp/queried" "$tmp/slept" "$tmp/updates" "$tmp/stale" "$bin/sudo.off"
    touch "$tmp/calls" "$tmp/queried" "$tmp/slept"
    [ "$use_sudo" = yes ] || mv "$bin/sudo" "$bin/sudo.off"
    status=0
    PATH=$bin FAKE_UID=$uid FAKE_INSTALLED=$installed FAKE_MIRROR=$mirror FAKE_HELD=$held "$bin/sh" "$script" "$@" \
        >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
    [ ! -f "$bin/sudo.off" ] || mv "$bin/sudo.off" "$bin/sudo"
    every_package=$(tr '\n' ' ' <"$tmp/queried")
    every_package=${every_package% }
    echo "--- $case: exit $status"
    cat "$tmp/out" "$tmp/err"
}
has() { grep -qF -- "$2" "$tmp/$1"; }
lines() { grep -cF -- "$2" "$tmp/$1" || true; }

run "set up already" 0 all up no
[ "$status" -eq 0 ] || fail "exit $status"
[ ! -s "$tmp/out" ] || fail "printed something"
[ ! -s "$tmp/err" ] || fail "printed something on standard error"
[ ! -s "$tmp/calls" ] || fail "ran $(cat "$tmp/calls")"

run "not root, no sudo" 1000 none up no
[ "$status" -ne 0 ] || fail "exit 0 although nothing could be installed"
has err "not running as root, and sudo is not installed" || fail "no reason given"
for p in g++ lv2file jalv jackd2 libjack-jackd2-dev python3-pil reuse shellcheck; do
    has queried "$p" || fail "$p is not checked"
done
has err "missing Debian packages: $every_package" || has out "missing Debian packages: $every_package" ||
    fail "the missing packages are not named"
has err "    apt-get update && apt-get install --no-install-recommends $every_package" ||
    fail "no line to run as root"
has err "SKIP_DEPS=1" || fail "SKIP_DEPS=1 not mentioned"
! has out "installing" || fail "says it installs"
[ ! -s "$tmp/calls" ] || fail "ran $(cat "$tmp/calls")"
# Ardour is for the host tests (make test), not for a build or the demo; nor
# Chromium, which draws the MOD pedals.
! has queried ardour || fail "a plain build asks for Ardour"
! has queried chromium || fail "a plain build asks for Chromium"

# What make modgui draws the pedals with, without Ardour.
run "not root, no sudo, MOD pedals" 1000 none up no --modgui
for p in g++ liblilv-dev python3 python3-pil nodejs node-mustache chromium fonts-dejavu-core; do
    has queried "$p" || fail "$p is not checked"
done
! has queried ardour || fail "the MOD pedals ask for Ardour"

run "not root, no sudo, host tests" 1000 none up no --host-tests
for p in g++ lv2file jalv python3-pil ardour nodejs node-mustache chromium fonts-dejavu-core; do
    has queried "$p" || fail "$p is not checked"
done
has err "    apt-get update && apt-get install --no-install-recommends $every_package" ||
    fail "no line to run as root"

# A plain make builds the bundles with the build's own packages; the demo adds
# its two programs. Neither asks for what only the tests are built with.
for tier in build demo; do
    run "not root, no sudo, $tier only" 1000 none up no --$tier
    for p in g++ make cmake pkg-config lv2-dev libsndfile1-dev; do
        has queried "$p" || fail "$p is not checked"
    done
    for p in sox lv2file; do
        if [ $tier = demo ]; then
            has queried "$p" || fail "$p is not checked"
        else
            ! has queried "$p" || fail "a plain build asks for $p"
        fi
    done
    for p in libgtest-dev libbenchmark-dev liblilv-dev lilv-utils clang jalv python3-pil ardour chromium node-mustache; do
        ! has queried "$p" || fail "$tier asks for $p, which only the tests need"
    done
    has err "    apt-get update && apt-get install --no-install-recommends $every_package" ||
        fail "no line to run as root"
done

run "unknown option" 0 all up no --everything
[ "$status" -eq 2 ] || fail "exit $status for an unknown option"
has err "unknown option '--everything'" || fail "the option is not named"

run "not root, sudo" 1000 none up yes
[ "$status" -eq 0 ] || fail "exit $status"
has out "through sudo" || fail "does not say it uses sudo"
has out "downloading 2 packages (about 170 MB)" || fail "no download size"
has out "can take a few minutes" || fail "no word on the time it takes"
for call in update install; do
    [ "$(lines calls "sudo env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get -qq -o DPkg::Lock::Timeout=300 $call")" -eq 1 ] ||
        fail "apt-get $call not run once through sudo with the settings passed on"
    [ "$(lines calls "apt-get DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes -qq -o DPkg::Lock::Timeout=300 $call")" -eq 1 ] ||
        fail "apt-get $call did not get the settings through sudo"
done

run "root, no mirror" 0 none down no
[ "$status" -ne 0 ] || fail "exit 0 although nothing was installed"
[ "$(lines err "could not be fetched")" -eq 1 ] || fail "no single line saying the packages could not be fetched"
has err "(apt: W: Failed to fetch http://mirror/debian/dists/bookworm/InRelease" || fail "apt's reason not shown"
[ "$(lines err "Unable to locate package")" -eq 0 ] || fail "apt's follow-on errors shown"
has err "check the network and the mirrors" || fail "no word on what to do"
has err "SKIP_DEPS=1" || fail "SKIP_DEPS=1 not mentioned"
! grep -q sudo "$tmp/calls" || fail "used sudo as root"

# The target's libraries for a cross build: dpkg must know the architecture
# before apt-get update reads its package lists.
run "not root, no sudo, cross build" 1000 none up no --cross arm64
for p in qemu-user g++-aarch64-linux-gnu liblilv-dev:arm64 libgtest-dev:arm64; do
    has queried "$p" || fail "$p is not checked"
done
has err "    dpkg --add-architecture arm64 && apt-get update && apt-get install --no-install-recommends $every_package" ||
    fail "the line to run as root does not add the architecture first"

run "not root, sudo, cross build" 1000 none up yes --cross armhf
[ "$status" -eq 0 ] || fail "exit $status"
first() { grep -n -m 1 -F -- "$1" "$tmp/calls" | cut -d: -f1; }
added=$(first "sudo dpkg --add-architecture armhf") updated=$(first "apt-get -qq -o DPkg::Lock::Timeout=300 update")
if [ -z "$added" ] || [ "$added" -gt "$updated" ]; then
    fail "the architecture is not added through sudo before apt-get update"
fi
[ "$(lines calls "dpkg --add-architecture")" -eq 2 ] || fail "the architecture is not added once"

# The binary bundles: both Arm architectures, and what builds and runs the
# Debian 11 roots.
run "not root, no sudo, binary bundles" 1000 none up no --dist
for p in g++-aarch64-linux-gnu liblilv-dev:armhf debootstrap fakeroot qemu-user-static; do
    has queried "$p" || fail "$p is not checked"
done
has err "    dpkg --add-architecture arm64 && dpkg --add-architecture armhf && apt-get update && apt-get install --no-install-recommends $every_package" ||
    fail "the line to run as root does not add both architectures first"

# Another apt holds a lock: the script waits for it, or says that it holds it,
# never that this is not Debian 12. apt-get update takes the lists lock without
# waiting: here it is held a while, then throughout; then dpkg's, longer than
# the install waits.
never_blames_the_system() {
    ! grep -qE "Debian 12|on another system" "$tmp/err" || fail "blames the system"
}
held=lists-2
run "root, another apt holds the lists lock a while" 0 none up no --dist
[ "$status" -eq 0 ] || fail "exit $status"
[ "$(lines calls " update")" -eq 3 ] || fail "apt-get update not tried again until the lock was free"
[ "$(lines out "another package manager holds apt's locks; waiting")" -eq 1 ] ||
    fail "does not say once that it waits, and why"
[ -s "$tmp/slept" ] || fail "did not wait between the tries"
has out "installed in" || fail "did not install"
never_blames_the_system

held=lists
run "root, another apt holds the lists lock throughout" 0 none up no --dist
[ "$status" -ne 0 ] || fail "exit 0 although nothing was installed"
[ "$(lines err "another package manager holds apt's locks")" -eq 1 ] ||
    fail "no single line saying that another package manager holds apt's locks"
has err "(apt: E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get))" ||
    fail "apt's reason not shown"
! has calls " install -y" || fail "installed without the package lists"
never_blames_the_system

held=dpkg
run "not root, sudo, another apt holds dpkg's lock" 1000 none up yes
[ "$status" -ne 0 ] || fail "exit 0 although nothing was installed"
[ "$(lines err "another package manager holds apt's locks")" -eq 1 ] ||
    fail "no single line saying that another package manager holds apt's locks"
has err "(apt: E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend)" ||
    fail "apt's reason not shown"
never_blames_the_system
held=none

[ "$failures" -eq 0 ] || exit 1
echo "install-deps: tells each situation as it is"
