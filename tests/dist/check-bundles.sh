#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Checks the archives scripts/dist-bundles wrote as a user meets them: each one
# unpacks into ~/.lv2 as the bundle folders alone, holding what the install rules
# of its build folder (build-dist/ARCH) install and nothing else, the UI module
# vorna-ui.so among them in each bundle with a UI, each DSP module needs only the
# C library and libgcc_s and the UI module Xlib and Cairo besides (no newer glibc
# than scripts/dist-arch.sh and the README state), each exports only its entry
# points, and lilv finds the plugins, their presets, their MOD pedals and their
# X11 UIs, loads the UI module and instantiates and runs the plugins
# (tests/dist/LoadBundle.cpp): natively,
# and under qemu-user on the oldest processor the archive is for (the only way
# for Arm here). Then each archive loads, renders and fails cleanly without
# memory in a Debian 11 root of its processor without X11, where the UI module
# must fail to load for want of Xlib and Cairo, and in one with libx11-6 and
# libcairo2, where it loads (tests/dist/debian-roots.sh, tests/dist/RootHost.c).
#   tests/dist/check-bundles.sh [DIST [ARCH...]]   DIST defaults to dist, ARCH to every
#                                                  processor of cmake/processors.txt
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
dist=${1:-dist}
[ $# -gt 0 ] && shift
# The entry points each module exports, and nothing else.
exports() {
    case $1 in
        vorna-phaser-stereo-ext.so) echo lv2_descriptor lv2_generate_ttl ;;
        vorna-phaser.so | vorna-sweep.so) echo lv2_descriptor ;;
        vorna-ui.so) echo lv2ui_descriptor ;;
        *) return 1 ;;
    esac
}

. "$root/scripts/dist-arch.sh"
archs=${*:-$(processor_names)}

fail() {
    echo "check-bundles: $*" >&2
    exit 1
}

[ -d "$dist" ] || fail "no folder '$dist'; run 'make dist-bundles'"
dist=$(cd "$dist" && pwd)
# 32-bit programs under qemu-user cannot list folders on ext4 (EOVERFLOW from
# readdir), so lilv looks for the bundle in a tmpfs folder where there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp=/dev/shm; else tmp=${TMPDIR:-/tmp}; fi
work=$(mktemp -d "$tmp/vorna-dist-check.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Each by its name, which its archive carries.
names=""
for arch in $archs; do
    dist_arch "$arch" || fail "unknown processor '$arch'"
    names="$names $dist_name"
done
archs=${names# }
# Two Debian 11 roots for each processor, one without X11 and one with Xlib and
# Cairo, built side by side or found in the cache.
# shellcheck disable=SC2086
roots=$("$root/tests/dist/debian-roots.sh" $archs) || exit 1
# shellcheck disable=SC2086
x11_roots=$("$root/tests/dist/debian-roots.sh" --x11 $archs) || exit 1
# The headers a host for a root needs beyond the root's C library: LV2's and lilv's.
mkdir "$work/include"
ln -s /usr/include/lv2 "$work/include/lv2"
ln -s /usr/include/lilv-0/lilv "$work/include/lilv"

for arch in $archs; do
    dist_arch "$arch"
    set -- "$dist"/vorna-phaser-stereo-ext-*-linux-"$arch".tar.gz
    if [ $# -ne 1 ] || [ ! -f "$1" ]; then
        fail "want one archive for $arch in $dist; run 'make dist-bundles'"
    fi
    archive=$1
    echo "check-bundles: $(basename "$archive")"

    # The bundle folders and their files as the install rules of the archive's
    # build folder lay them out, nothing else, owned by nobody in particular;
    # modules executable, the rest read-only.
    build=$root/build-dist/$arch
    [ -f "$build/cmake_install.cmake" ] || fail "no build folder $build; run 'make dist-bundles'"
    "$root/scripts/install-bundles" "$build" "$work/installed-$arch" >/dev/null
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    dist_extras "$work/installed-$arch" "$version" "$arch"
    expected=$(cd "$work/installed-$arch" && find . -mindepth 1 | sed 's|^\./||' | while read -r path; do
        if [ -d "$path" ]; then
            echo "drwxr-xr-x 0/0 $path/"
        else
            case $path in
                *.so) echo "-rwxr-xr-x 0/0 $path" ;;
                *) echo "-rw-r--r-- 0/0 $path" ;;
            esac
        fi
    done | LC_ALL=C sort -k 3)
    listing=$(tar -tvzf "$archive" | awk '{ print $1, $2, $NF }' | LC_ALL=C sort -k 3)
    [ "$listing" = "$expected" ] || fail "$arch archive holds:
$listing
where the install rules of $build give:
$expected"

    home=$work/$arch
    mkdir -p "$home/.lv2"
    tar -C "$home/.lv2" -xzf "$archive"
    # The files for a user without the source tree, as committed; the README
    # names what it is about.
    for file in vorna-phaser-stereo-ext.lv2/LICENSE vorna-sweep.lv2/LICENSE \
        vorna-phaser-stereo-ext.lv2/README.txt vorna-phaser-stereo-ext.lv2/vorna_phaser_tempo_sweep.lua; do
        cmp "$work/installed-$arch/$file" "$home/.lv2/$file" || fail "$arch archive: $file is not the committed one"
    done
    for bundle in "$home"/.lv2/*.lv2; do
        cmp "$root/LICENSE" "$bundle/LICENSE" || fail "$arch archive: another LICENSE in ${bundle##*/}"
    done
    readme=$home/.lv2/vorna-phaser-stereo-ext.lv2/README.txt
    # shellcheck disable=SC2088 # the README's words, not a path here
    for word in "$version" "linux-$arch" "tar -C ~/.lv2" vorna_phaser_tempo_sweep.lua \
        "~/.config/ardour7/scripts" docs/hosts.md vorna-phaser-stereo-ext-ui.lv2 libx11-6 libcairo2; do
        grep -qF -- "$word" "$readme" || fail "$arch archive: its README does not name $word"
    done
    # Every plugin in the archive by its URI, a word of its own (Vorna phaser's
    # URI begins the ext phaser's).
    uris=$(env HOME="$home" LV2_PATH="$home/.lv2" lv2ls) || fail "no lv2ls; run 'scripts/install-deps --dist'"
    [ -n "$uris" ] || fail "$arch archive: lilv finds no plugin in it"
    for uri in $uris; do
        tr -s '[:space:]' '\n' <"$readme" | grep -qxF -- "$uri" || fail "$arch archive: its README does not name $uri"
    done
    # The UI module in each bundle with a UI.
    for bundle in vorna-phaser.lv2 vorna-sweep.lv2 vorna-phaser-stereo-ext-ui.lv2; do
        [ -f "$home/.lv2/$bundle/vorna-ui.so" ] || fail "$arch archive: no vorna-ui.so in $bundle"
    done
    # Each module with the entry points it alone exports.
    for so in "$home"/.lv2/*.lv2/*.so; do
        entry_points=$(exports "${so##*/}") || fail "$arch ${so##*/}: no entry points known for it"
        # shellcheck disable=SC2086
        set -- $entry_points
        machine=$(readelf -h "$so" | sed -n 's/^ *Machine: *//p')
        [ "$machine" = "$dist_machine" ] || fail "$arch $so is for $machine"
        allowed=$(dist_module_allowed "$so")
        for lib in $(dist_needed "$so"); do
            case " $allowed " in
                *" $lib "*) ;;
                *) fail "$arch $so needs $lib" ;;
            esac
        done
        # The ceilings scripts/dist-arch.sh states, with the symbols that break them.
        newer=$(dist_newer_symbols "$so" GLIBC "$dist_glibc_max" | tr '\n' ' ')
        [ -z "$newer" ] || fail "$arch $so needs glibc $(dist_glibc "$so"), newer than" \
            "$dist_glibc_max (the README's promise), for: ${newer% }"
        newer=$(dist_newer_symbols "$so" GCC "$dist_gcc_max" | tr '\n' ' ')
        [ -z "$newer" ] || fail "$arch $so needs libgcc_s GCC_$(dist_glibc "$so" GCC), newer" \
            "than GCC_$dist_gcc_max, for: ${newer% }"
        sh "$root/tests/lv2/exports.sh" "$so" "$@" || fail "$arch $so exports more or less than $*"
    done
    # Every archive carries the same descriptions and pedals: the phaser's Turtle
    # written by its own module, the rest as committed. The README names its
    # archive's processor, and is checked on its own.
    if [ "$arch" != x86_64 ] && [ -d "$work/x86_64/.lv2" ]; then
        for file in $(cd "$work/x86_64/.lv2" && find . -type f ! -name '*.so' ! -name README.txt | sed 's|^\./||'); do
            cmp "$work/x86_64/.lv2/$file" "$home/.lv2/$file" || fail "$arch $file differs from the x86_64 one"
        done
    fi

    # A small lilv host for the same processor, against Debian's lilv for it.
    if [ "$dist_native" = 1 ]; then cxx=g++; else cxx=$dist_triplet-g++; fi
    command -v "$cxx" >/dev/null || fail "no $cxx; run 'scripts/install-deps --dist'"
    pc_libdir=/usr/lib/$dist_triplet/pkgconfig:/usr/share/pkgconfig
    flags=$(PKG_CONFIG_LIBDIR=$pc_libdir pkg-config --cflags --libs lilv-0 lv2) ||
        fail "no lilv for $arch; run 'scripts/install-deps --dist'"
    # shellcheck disable=SC2086
    "$cxx" -std=c++17 -O1 -Wall -Wextra -Werror -rdynamic -I"$root" \
        "$root/tests/dist/LoadBundle.cpp" $flags -ldl -o "$work/load-$arch"

    run() {
        label=$1
        shift
        if ! env HOME="$home" LV2_PATH="$home/.lv2" "$@" "$work/load-$arch" "$home/.lv2" \
            >"$work/out" 2>&1; then
            cat "$work/out" >&2
            fail "$arch bundle failed $label"
        fi
        echo "    $label: $(sed "s|$home|~|g" "$work/out" | tr '\n' ' ')"
    }
    [ "$dist_native" = 0 ] || run natively
    if command -v "$dist_qemu" >/dev/null; then
        run "under $dist_qemu -cpu $dist_cpu" "$dist_qemu" -cpu "$dist_cpu"
    elif [ "$dist_native" = 0 ]; then
        fail "no $dist_qemu; run 'scripts/install-deps --dist'"
    fi

    # The same archive on Debian 11: a C host built with this machine's compiler
    # but only against the root's headers, start files and libraries, loaded by
    # the root's loader (its PT_INTERP) with the root's folders as its run path;
    # in the root without X11, then in the one with Xlib and Cairo.
    if [ "$dist_native" = 1 ]; then cc=gcc; else cc=$dist_triplet-gcc; fi
    for x11 in no-x11 x11; do
        if [ "$x11" = x11 ]; then
            droot=$(echo "$x11_roots" | grep -m 1 "/bullseye-$dist_debian_arch-x11\$")
        else
            droot=$(echo "$roots" | grep -m 1 "/bullseye-$dist_debian_arch\$")
        fi
        lib=$droot/lib/$dist_triplet usrlib=$droot/usr/lib/$dist_triplet
        host=$work/root-host-$arch-$x11
        "$cc" -std=gnu99 -O1 -Wall -Wextra -Werror --sysroot="$droot" -nostdinc \
            -isystem "$("$cc" -print-file-name=include)" -isystem "$droot/usr/include/$dist_triplet" \
            -isystem "$droot/usr/include" -I"$work/include" -B"$usrlib/" -L"$usrlib" -L"$lib" \
            -rdynamic -static-libgcc "-Wl,--dynamic-linker=$droot$dist_interp" \
            -Wl,--disable-new-dtags "-Wl,-rpath,$lib:$usrlib" "$root/tests/dist/RootHost.c" \
            "$usrlib/liblilv-0.so.0" -ldl -o "$host"
        if [ "$dist_native" = 1 ]; then
            set --
        else
            set -- "$droot/usr/bin/$dist_qemu-static" -L "$droot" -cpu "$dist_cpu"
        fi
        if ! env -u LD_LIBRARY_PATH -u LD_PRELOAD HOME="$home" LV2_PATH="$home/.lv2" "$@" \
            "$host" "$droot" "$home/.lv2" "$x11" >"$work/out" 2>&1; then
            cat "$work/out" >&2
            fail "$arch archive failed in Debian 11 ($droot)"
        fi
        echo "    in Debian 11 ($(basename "$droot")${1:+, under $dist_qemu-static -cpu $dist_cpu}):"
        sed "s|$home|~|g; s|^|        |" "$work/out"
    done
done
echo "check-bundles: every archive loads"
