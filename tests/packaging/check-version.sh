#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The release's one version: the project version CMake configured with must be
# what scripts/project-version (and so make dist) reads from CMakeLists.txt, and
# the phaser's Turtle must publish it through the fixed mapping of the stable
# interface: the minor number as lv2:microVersion, the patch number as
# lv2:minorVersion, plus 2 when the major number is not 0.
#   tests/packaging/check-version.sh SOURCE_DIR BUILD_DIR PROJECT_VERSION
set -eu
src=$1 build=$2 version=$3
fail() {
    echo "check-version: $*" >&2
    exit 1
}
read_version=$("$src/scripts/project-version" "$src")
[ "$read_version" = "$version" ] || fail "scripts/project-version reads $read_version, CMake has $version"

ttl=$build/vorna-phaser-stereo-ext.lv2/vorna-phaser-stereo-ext.ttl
[ -f "$ttl" ] || fail "no $ttl"
major=${version%%.*} rest=${version#*.}
minor=${rest%%.*} patch=${rest#*.}
want_micro=$minor want_minor=$((patch + (major != 0 ? 2 : 0)))
micro=$(sed -n 's/^ *lv2:microVersion \([0-9]*\) *[;.]$/\1/p' "$ttl")
minor_v=$(sed -n 's/^ *lv2:minorVersion \([0-9]*\) *[;.]$/\1/p' "$ttl")
{ [ "$micro" = "$want_micro" ] && [ "$minor_v" = "$want_minor" ]; } ||
    fail "the phaser's Turtle says microVersion '$micro', minorVersion '$minor_v'; project version $version wants $want_micro and $want_minor"
echo "check-version: $version, microVersion $micro, minorVersion $minor_v"
