#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Checks make dist's release set as a release is made: in a clone of this
# repository's HEAD, scripts/dist refuses an untagged HEAD and a tree with
# changes; tagged, it writes the source tarball, the binary archive of each
# processor given and a SHA256SUMS that sha256sum -c verifies; the tarball holds
# exactly the files git tracks at the tag, and builds both bundles with the
# README's plain make.
#   tests/dist/check-release.sh [ARCH...]   ARCH defaults to x86_64
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
archs=${*:-x86_64}
jobs=${JOBS:-4}
fail() {
    echo "check-release: $*" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-release.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

git clone -q "$root" "$work/clone"
clone=$work/clone
version=$("$clone/scripts/project-version")
name=vorna-phaser-stereo-ext-$version

# refuses MESSAGE: scripts/dist fails, saying MESSAGE, and writes nothing.
refuses() {
    if "$clone/scripts/dist" "$work/out" >"$work/log" 2>&1; then
        fail "scripts/dist made a set $1:
$(cat "$work/log")"
    fi
    grep -q -- "$2" "$work/log" || fail "scripts/dist $1 does not say '$2':
$(cat "$work/log")"
    [ ! -e "$work/out" ] || fail "scripts/dist $1 left $work/out"
}
refuses "without a tag" "no tag v$version"
git -C "$clone" -c user.name=test -c user.email=test@invalid tag -a "v$version" -m "Version $version"
echo "# changed" >>"$clone/README.md"
refuses "with a changed file" "the tree has changes"
git -C "$clone" checkout -q README.md
touch "$clone/stray"
refuses "with an untracked file" "the tree has changes"
rm "$clone/stray"

# shellcheck disable=SC2086
JOBS=$jobs "$clone/scripts/dist" "$work/out" $archs >"$work/log" 2>&1 || fail "scripts/dist failed:
$(cat "$work/log")"
expected="$name.tar.gz"
for arch in $archs; do expected="$expected $name-linux-$arch.tar.gz"; done
listed=$(awk '{ print $2 }' "$work/out/SHA256SUMS" | tr '\n' ' ')
[ "$listed" = "$expected " ] || fail "SHA256SUMS lists '$listed', want '$expected '"
(cd "$work/out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"

# The tagged tree's files, no more and no fewer.
git -C "$clone" ls-tree -r --name-only "v$version" | sed "s|^|$name/|" | LC_ALL=C sort >"$work/tracked"
tar -tzf "$work/out/$name.tar.gz" | grep -v '/$' | LC_ALL=C sort >"$work/packed"
diff -u "$work/tracked" "$work/packed" >&2 || fail "the source tarball is not the tagged tree"

tar -C "$work" -xzf "$work/out/$name.tar.gz"
(cd "$work/$name" && make SKIP_DEPS=1 JOBS="$jobs") >"$work/log" 2>&1 || fail "the source tarball does not build with make:
$(tail -n 30 "$work/log")"
for bundle in vorna-phaser-stereo-ext.lv2/vorna-phaser-stereo-ext.ttl vorna-sweep.lv2/vorna-sweep.so; do
    [ -f "$work/$name/build/$bundle" ] || fail "make in the source tarball left no build/$bundle"
done
echo "check-release: $expected and SHA256SUMS verify; the tarball is v$version's tree and builds"
