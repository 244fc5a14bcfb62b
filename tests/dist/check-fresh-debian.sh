#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The README's "From source" commands on a freshly installed Debian 12, as a
# new user types them: a pristine bookworm root, a clone of this checkout's
# HEAD in it (committed work only: what is not committed is not in the clone),
# then each scenario in a copy of that root of its own:
#   a  as root: make demo, then make test
#   b  as root: make test alone
#   c  as a user with sudo (passwordless), in a clone in their home: make demo, then make test
#   d  as that user: make test alone
#   tests/dist/check-fresh-debian.sh [SCENARIO...]   default: a b c d, one after another
#   VORNA_ROOTS     the cache of roots (default ${XDG_CACHE_HOME:-~/.cache}/vorna/roots)
#   VORNA_MIRROR    a Debian mirror to use instead of the apt sources' one
#   VORNA_KEEP      1: keep each scenario's root (about 2.5 GB each) beside its log
#   VORNA_TIMEOUT   seconds a scenario may take (default 3600)
#   JOBS            passed to make as JOBS=N (default: none, so make's own, one per core)
# It prints one line per scenario, passed or failed, its time and the tests that
# failed or skipped; each scenario's log, and ctest's LastTest.log, go to a
# folder it names. It exits non-zero when any scenario fails.
#
# The root is debootstrap's minbase with git, make, ca-certificates and sudo,
# and apt sources for bookworm, bookworm-updates and bookworm-security on the
# machine's mirror, as the installer writes them; it is built once (about 400
# MB, a minute) and kept in the cache. The packages apt downloads in the
# scenarios (about 500 MB) are kept in one archive beside it, bind-mounted as
# each root's /var/cache/apt/archives, so that they are downloaded once.
# Each scenario runs as a machine boots: in mount, PID and UTS namespaces of
# its own, with /proc, /sys, /dev, /dev/pts, a tmpfs /dev/shm and the host's
# DNS, and the root made the namespace's root by pivot_root rather than entered
# by chroot, since the kernel refuses user namespaces inside a chroot, and a
# plain user's Chromium builds its sandbox on them where the kernel allows. The user's environment is a login's (HOME, USER,
# LOGNAME, SHELL, PATH, LANG=C.UTF-8, TERM), nothing of this machine's. When a
# scenario ends, its namespaces end with every process and mount in them. It
# needs root: as anyone else it skips (77), saying so.
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/dist/apt-mirror.sh
. "$src/tests/dist/apt-mirror.sh"
suite=bookworm
include=git,make,ca-certificates,sudo
hostname=debian
user=user
timeout=${VORNA_TIMEOUT:-3600}
cache=${VORNA_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/vorna/roots}
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
clone_dir=vorna-phaser-stereo-ext

fail() {
    echo "check-fresh-debian: $*" >&2
    exit 1
}

# The first security archive in the apt sources (one-line and deb822 formats).
security_mirror() {
    {
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                               if ($(i + 1) ~ /-security$/) print $i }'
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            awk 'function flush() { if (security && uri != "" && enabled != "no") print uri
                                    security = 0; uri = enabled = "" }
                 /^[ \t]*$/ { flush(); next }
                 tolower($1) == "uris:" { uri = $2 }
                 tolower($1) == "suites:" && / [a-z]*-security( |$)/ { security = 1 }
                 tolower($1) == "enabled:" { enabled = tolower($2) }
                 END { flush() }'
    } | grep -m 1 -E '^(https?|file)://'
}

scenarios=${*:-a b c d}
for s in $scenarios; do
    case $s in
        a | b | c | d) ;;
        *) fail "unknown scenario '$s' (a, b, c or d)" ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "check-fresh-debian: skipped: the roots need root (debootstrap, namespaces, mounts)"
    exit 77
fi
for tool in debootstrap unshare pivot_root git; do
    command -v "$tool" >/dev/null || fail "no $tool; run 'scripts/install-deps --dist'"
done
git -C "$src" rev-parse -q --verify HEAD >/dev/null || fail "$src is not a git checkout"
mirror=${VORNA_MIRROR:-$(apt_mirror || true)}
[ -n "$mirror" ] || fail "no Debian mirror in the apt sources; set VORNA_MIRROR"
security=$(security_mirror || true)
# The root's apt sources, as the installer writes them; part of the recipe.
sources="deb $mirror $suite main
deb $mirror $suite-updates main"
[ -z "$security" ] || sources="$sources
deb $security $suite-security main"
recipe="$suite minbase +$include
$sources"
arch=$(dpkg --print-architecture)
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
base=$cache/$suite-$arch-fresh
debs=$cache/$suite-$arch-fresh-debs
mkdir -p "$debs/partial"

# One run at a time per cache: the scenarios share the package archive.
exec 8>"$base.run-lock"
flock -n 8 || {
    echo "check-fresh-debian: another run holds $base.run-lock; waiting for it" >&2
    flock 8
}

if [ "$(cat "$base/.vorna-root" 2>/dev/null)" != "$recipe" ]; then
    echo "check-fresh-debian: building the pristine $suite root in $base from $mirror" >&2
    rm -rf "$base" "$base.new"
    debootstrap --variant=minbase "$suite" "$base.new" "$mirror" >"$base.log" 2>&1 || {
        tail -n 20 "$base.log" >&2
        fail "debootstrap failed; its log is $base.log"
    }
    echo "$sources" >"$base.new/etc/apt/sources.list"
    echo "$hostname" >"$base.new/etc/hostname"
    printf '127.0.1.1\t%s\n' "$hostname" >>"$base.new/etc/hosts"
    find "$debs" -maxdepth 1 -name '*.deb' -exec cp {} "$base.new/var/cache/apt/archives/" \;
    chroot "$base.new" env -i PATH=$path DEBIAN_FRONTEND=noninteractive sh -c \
        "apt-get update -q && apt-get install -y -q --no-install-recommends $(echo "$include" | tr , ' ')" \
        >>"$base.log" 2>&1 || {
        tail -n 20 "$base.log" >&2
        fail "$include do not install in the root; its log is $base.log"
    }
    find "$base.new/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec mv {} "$debs/" \;
    echo "$recipe" >"$base.new/.vorna-root"
    mv "$base.new" "$base"
fi

logs=$(mktemp -d "${TMPDIR:-/var/tmp}/vorna-fresh-debian.XXXXXX")
work=$logs/roots
mkdir "$work"
child=""
# Every mount of a scenario lives in its own namespace and ends with it; should
# one still be there (a namespace that outlived its run), it is unmounted before
# anything under it is removed. (Called from the trap.)
# shellcheck disable=SC2317
cleanup() {
    # A namespace's first process is its init: when it is killed, so is every
    # process in it, and unshare returns once they are all gone.
    if [ -n "$child" ]; then
        init=$(cat "/proc/$child/task/$child/children" 2>/dev/null || true)
        # shellcheck disable=SC2086
        [ -z "$init" ] || kill -KILL $init 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r m; do umount -l "$m" || true; done
    if [ "${VORNA_KEEP:-0}" != 1 ]; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# What a booted machine has, under the root given, which then becomes the
# namespace's root; the command runs there, for SECONDS at most, under a bash
# that reaps orphans, as init does.
#   sh -c "$enter" enter ROOT ARCHIVES HOSTNAME SECONDS COMMAND...
# shellcheck disable=SC2016
enter='set -eu
r=$1 debs=$2 host=$3 seconds=$4
shift 4
hostname "$host"
mount --bind "$r" "$r"
mount -t proc -o nosuid,nodev,noexec proc "$r/proc"
mount -t sysfs -o nosuid,nodev,noexec sysfs "$r/sys"
mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 "$r/sys/fs/cgroup" 2>/dev/null || true
mount --bind /dev "$r/dev"
mount -t devpts -o newinstance,nosuid,noexec,gid=5,mode=620,ptmxmode=666 devpts "$r/dev/pts"
mount --bind "$r/dev/pts/ptmx" "$r/dev/ptmx"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$r/dev/shm"
mount --bind "$debs" "$r/var/cache/apt/archives"
cd "$r"
pivot_root . mnt
umount -l /mnt
exec chroot . /bin/bash -c '\''s=$1; shift; cd / && timeout --kill-after=30 "$s" "$@" & wait $!'\'' init "$seconds" "$@"'

# run SCENARIO: its line, and 0 when it passed.
run() {
    s=$1
    case $s in
        a) who=root cmds="make demo;make test" ;;
        b) who=root cmds="make test" ;;
        c) who=$user cmds="make demo;make test" ;;
        d) who=$user cmds="make test" ;;
    esac
    r=$work/$s
    log=$logs/$s.log
    start=$(date +%s)
    cp -a "$base" "$r"
    cat /etc/resolv.conf >"$r/etc/resolv.conf"
    if [ "$who" = root ]; then
        home=/root
        as=""
    else
        home=/home/$who
        chroot "$r" useradd -m -s /bin/bash "$who"
        echo "$who ALL=(ALL:ALL) NOPASSWD: ALL" >"$r/etc/sudoers.d/$who"
        chmod 0440 "$r/etc/sudoers.d/$who"
        as="runuser -u $who --"
    fi
    # The project's repository, as a user would clone it from its home.
    git clone -q --bare --no-local --single-branch "$src" "$r/srv/$clone_dir.git"
    [ "$who" = root ] || chroot "$r" chown -R "$who:" "/srv/$clone_dir.git"
    # What the user types, each command timed in the log.
    script="cd && git clone -q /srv/$clone_dir.git && cd $clone_dir && git log -1 --format='== at %h %s'"
    old_ifs=$IFS
    IFS=';'
    for c in $cmds; do
        c="$c${JOBS:+ JOBS=$JOBS}"
        script="$script && echo '== \$ $c' && t=\$(date +%s) && { $c || { echo \"== $c: failed after \$((\$(date +%s) - t)) s\"; false; }; } && echo \"== $c: \$((\$(date +%s) - t)) s\""
    done
    IFS=$old_ifs
    {
        echo "== scenario $s, as $who in $home: $cmds"
        # shellcheck disable=SC2086
        unshare --mount --pid --uts --fork --kill-child --propagation private \
            sh -c "$enter" enter "$r" "$debs" "$hostname" "$timeout" \
            $as env -i HOME="$home" USER="$who" LOGNAME="$who" SHELL=/bin/bash PATH="$path" LANG=C.UTF-8 \
            TERM=xterm bash -c "$script" </dev/null 2>&1 &
        child=$!
        wait "$child" && rc=0 || rc=$?
        child=""
        [ "$rc" -ne 124 ] || echo "== timed out after $timeout s"
    } >"$log" 2>&1
    cp "$r$home/$clone_dir/build/Testing/Temporary/LastTest.log" "$logs/$s-LastTest.log" 2>/dev/null || true
    [ "${VORNA_KEEP:-0}" = 1 ] || rm -rf "$r"
    time=$(($(date +%s) - start))
    # ctest's lists of failed and skipped tests, names only.
    failed=$(sed -n '/^The following tests FAILED:/,/^[^ \t]/p' "$log" | awk '$2 == "-" { print $3 }' | tr '\n' ' ' | sed 's/ $//')
    skipped=$(sed -n '/^The following tests did not run:/,/^[^ \t]/p' "$log" | awk '$2 == "-" { print $3 }' | tr '\n' ' ' | sed 's/ $//')
    steps=$(sed -n 's/^== \(make [^:]*\): \(.*\)$/\1 \2/p' "$log" | tr '\n' ',' | sed 's/,$//; s/,/, /g')
    if [ "$rc" -eq 0 ]; then
        line="passed"
    elif [ "$rc" -eq 124 ]; then
        line="FAILED (timed out)"
    else
        line="FAILED"
    fi
    echo "check-fresh-debian: $s ($who: $(echo "$cmds" | sed 's/;/, then /')): $line in $time s (${steps:-no step ran})${failed:+; failed: $failed}${skipped:+; skipped: $skipped}"
    return "$rc"
}

echo "check-fresh-debian: $(git -C "$src" log -1 --format='%h %s' | cut -c 1-72); logs in $logs"
[ -z "$(git -C "$src" status --porcelain 2>/dev/null)" ] ||
    echo "check-fresh-debian: the checkout has changes that are not committed; the clone has HEAD without them"
status=0
for s in $scenarios; do
    run "$s" || status=1
done
exit "$status"
