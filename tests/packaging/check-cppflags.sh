#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# CPPFLAGS reach the compile lines once: added to CXXFLAGS when they are not
# there, as by a packager's make, and left alone when debhelper's cmake build
# system has already appended them to CXXFLAGS. A fresh folder is configured for
# each case, as the packager's first cmake, and its compile flags are read back.
#   check-cppflags.sh SOURCE_DIR
set -eu
src=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-cppflags.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() {
    echo "check-cppflags: $*" >&2
    exit 1
}
cppflags="-Wdate-time -D_FORTIFY_SOURCE=2"
n=0
# Each case: CXXFLAGS as the build system hands them over.
for cxxflags in "-O2 -g" "-O2 -g $cppflags"; do
    n=$((n + 1))
    CPPFLAGS=$cppflags CXXFLAGS=$cxxflags cmake -S "$src" -B "$tmp/$n" -DBUILD_TESTING=OFF \
        -DVORNA_SWEEP_TOOL=OFF -DCMAKE_BUILD_TYPE=None >"$tmp/$n.log" 2>&1 || {
        cat "$tmp/$n.log" >&2
        fail "configure with CXXFLAGS '$cxxflags' fails"
    }
    flags=$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$tmp/$n/CMakeCache.txt")
    for word in $cppflags; do
        # shellcheck disable=SC2086
        count=$(printf '%s\n' $flags | grep -c -x -F -- "$word") || true
        [ "$count" -eq 1 ] || fail "with CXXFLAGS '$cxxflags' the compile flags carry $word $count times: $flags"
    done
done
echo "check-cppflags: each CPPFLAGS word once, with and without debhelper's copy"
