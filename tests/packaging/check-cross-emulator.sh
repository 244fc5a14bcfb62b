#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# A cross build for 64-bit Arm, configured as debhelper and most packagers do,
# with a cross compiler and no emulator named: configure finds qemu-user's
# qemu-aarch64, through which vorna-ttlgen writes the phaser's Turtle files, the
# same as a native build writes. With no qemu on the PATH, configure fails and
# names the package to install.
#   check-cross-emulator.sh SOURCE_DIR BUILD_DIR
# Skips (tests/support/skip.sh) without Debian's aarch64 cross compiler,
# qemu-aarch64 or the arm64 lv2, Xlib and Cairo development files (the UI
# module is built too): scripts/install-deps
# --cross arm64 installs them (make test does not: they need the arm64
# architecture added to dpkg), as .ci/run does before make test.
set -eu
src=$1
build=$(cd "$2" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-cross.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() {
    echo "check-cross-emulator: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs aarch64-linux-gnu-g++ qemu-aarch64
[ -f /usr/lib/aarch64-linux-gnu/pkgconfig/lv2.pc ] ||
    skip "the arm64 lv2 development files are missing (Debian package lv2-dev:arm64; scripts/install-deps --cross arm64 installs it)"
for pc in x11:libx11-dev cairo:libcairo2-dev; do
    [ -f "/usr/lib/aarch64-linux-gnu/pkgconfig/${pc%%:*}.pc" ] ||
        skip "the arm64 ${pc%%:*} development files are missing (Debian package ${pc#*:}:arm64; scripts/install-deps --cross arm64 installs it)"
done
configure() {
    env -u CPPFLAGS -u CXXFLAGS -u LDFLAGS cmake -S "$src" -B "$1" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DVORNA_SWEEP_TOOL=OFF -DCMAKE_TOOLCHAIN_FILE="$src/cmake/aarch64-linux-gnu.cmake"
}

# Every program of the PATH but qemu's.
mkdir "$tmp/bin"
IFS=:
for dir in $PATH; do
    [ -d "$dir" ] || continue
    for prog in "$dir"/*; do
        # An empty folder (a fresh system's /usr/local/bin) leaves the glob as it is.
        [ -e "$prog" ] || [ -L "$prog" ] || continue
        case ${prog##*/} in qemu-*) continue ;; esac
        [ -e "$tmp/bin/${prog##*/}" ] || ln -s "$prog" "$tmp/bin/${prog##*/}"
    done
done
unset IFS
if PATH=$tmp/bin configure "$tmp/no-qemu" >"$tmp/no-qemu.log" 2>&1; then
    fail "a cross build configures without any emulator"
fi
# CMake wraps its messages.
tr -s ' \n' '  ' <"$tmp/no-qemu.log" | grep -q "install qemu-user" || fail "configure without an emulator does not name qemu-user:
$(cat "$tmp/no-qemu.log")"

configure "$tmp/arm64" >"$tmp/configure.log" 2>&1 || {
    cat "$tmp/configure.log" >&2
    fail "the cross build does not configure with qemu-aarch64 on the PATH"
}
grep -q '^CMAKE_CROSSCOMPILING_EMULATOR:.*qemu-aarch64' "$tmp/arm64/CMakeCache.txt" ||
    fail "configure took no qemu-aarch64: $(grep CROSSCOMPILING_EMULATOR "$tmp/arm64/CMakeCache.txt")"
cmake --build "$tmp/arm64" -j "${JOBS:-4}" --target vorna_bundles >"$tmp/build.log" 2>&1 || {
    tail -n 30 "$tmp/build.log" >&2
    fail "the cross build does not build its bundles"
}
for ttl in manifest.ttl vorna-phaser-stereo-ext.ttl; do
    cmp "$build/vorna-phaser-stereo-ext.lv2/$ttl" "$tmp/arm64/vorna-phaser-stereo-ext.lv2/$ttl" ||
        fail "the arm64 build's $ttl differs from this build's"
done
echo "check-cross-emulator: $(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$tmp/arm64/CMakeCache.txt") wrote the arm64 bundle's Turtle"
