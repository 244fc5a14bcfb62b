#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Debian 11 (bullseye, glibc 2.31) roots for tests/dist/check-bundles.sh: one per
# processor, built side by side with debootstrap from the Debian mirror this
# machine's apt sources name, and kept in a cache outside the clone for the next
# run. The newest system the archives promise to run on that is not this one.
#   tests/dist/debian-roots.sh ARCH...         ARCH: a processor of cmake/processors.txt
#   tests/dist/debian-roots.sh --x11 ARCH...   roots that also hold Xlib and Cairo
#                                              (libx11-6, libcairo2), which the UI
#                                              module needs, in bullseye-ARCH-x11
# Prints each root's folder, one a line, in the order given.
#   VORNA_ROOTS     the cache (default ${XDG_CACHE_HOME:-~/.cache}/vorna/roots)
#   VORNA_MIRROR    a Debian mirror to use instead of the apt sources' one
#
# A root is debootstrap's first stage (--foreign: nothing of the root runs at
# build time) with every downloaded package unpacked by dpkg-deb, its absolute
# symbolic links made relative so that nothing reaches out of it, and for Arm
# Debian's qemu-user-static copied into it: with no binfmt_misc, its programs
# run through that qemu, with the root's own loader.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/dist-arch.sh"
suite=bullseye
# What a root holds beyond minbase: the C library's development files, so that
# a host can be built against the root's glibc, and lilv, which hosts use; the
# plain roots nothing of X11, so that the DSP modules show they run without it.
# A different recipe builds the roots again.
include=libc6-dev,liblilv-0-0
flavour=""
if [ "${1:-}" = --x11 ]; then
    shift
    include=$include,libx11-6,libcairo2
    flavour=-x11
fi
recipe="$suite minbase +$include"
cache=${VORNA_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/vorna/roots}

fail() {
    echo "debian-roots: $*" >&2
    exit 1
}

. "$root/tests/dist/apt-mirror.sh"

# build ARCH FOLDER: a fresh root in FOLDER.new, renamed to FOLDER when complete.
build() {
    arch=$1 dir=$2
    dist_arch "$arch"
    rm -rf "$dir" "$dir.new"
    as_root=""
    [ "$(id -u)" -eq 0 ] || as_root=fakeroot
    $as_root debootstrap --variant=minbase --foreign --arch="$dist_debian_arch" \
        --include="$include" "$suite" "$dir.new" "$mirror"
    # Everything the first stage downloaded, unpacked as the second stage would.
    # shellcheck disable=SC2016
    find "$dir.new/var/cache/apt/archives" -name '*.deb' -print0 |
        xargs -0 -n 8 -P 4 sh -c 'for deb; do dpkg-deb -x "$deb" "$0" || exit 1; done' "$dir.new"
    rm -f "$dir.new/var/cache/apt/archives/"*.deb
    # /usr/lib/TRIPLET/libdl.so -> /lib/TRIPLET/libdl.so.2 and the like would lead
    # a compiler or loader to this machine's files.
    find "$dir.new" -type l -lname '/*' -printf '%P %l\n' | while read -r link target; do
        up=$(dirname "$link" | sed 's|[^/][^/]*|..|g')
        ln -sfn "$up$target" "$dir.new/$link"
    done
    if [ "$dist_native" = 0 ]; then
        qemu=$(command -v "$dist_qemu-static") || fail "no $dist_qemu-static; run 'scripts/install-deps --dist'"
        cp "$qemu" "$dir.new/usr/bin/"
    fi
    echo "$recipe" >"$dir.new/.vorna-root"
    mv "$dir.new" "$dir"
}

[ $# -gt 0 ] || fail "usage: debian-roots.sh [--x11] ARCH..."
command -v debootstrap >/dev/null || fail "no debootstrap; run 'scripts/install-deps --dist'"
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
mirror=""
pids="" dirs=""
start=$(date +%s)
for arch in "$@"; do
    dist_arch "$arch" || fail "unknown processor '$arch'"
    dir=$cache/$suite-$dist_debian_arch$flavour
    dirs="$dirs $dir"
    [ "$(cat "$dir/.vorna-root" 2>/dev/null)" != "$recipe" ] || continue
    if [ -z "$mirror" ]; then
        mirror=${VORNA_MIRROR:-$(apt_mirror || true)}
        [ -n "$mirror" ] || fail "no Debian mirror in /etc/apt/sources.list or /etc/apt/sources.list.d/; set VORNA_MIRROR"
    fi
    echo "debian-roots: building the $suite root for $arch in $dir from $mirror" >&2
    # One build per root at a time, also across clones sharing the cache.
    (
        flock 9
        [ "$(cat "$dir/.vorna-root" 2>/dev/null)" != "$recipe" ] || exit 0
        build "$arch" "$dir"
    ) 9>"$dir.lock" >"$dir.log" 2>&1 &
    pids="$pids $!:$arch:$dir"
done
for entry in $pids; do
    pid=${entry%%:*} rest=${entry#*:}
    if ! wait "$pid"; then
        tail -n 20 "${rest#*:}.log" >&2
        fail "the ${rest%%:*} root failed; its log is ${rest#*:}.log"
    fi
done
[ -z "$pids" ] || echo "debian-roots: built in $(($(date +%s) - start)) s" >&2
for dir in $dirs; do echo "$dir"; done
