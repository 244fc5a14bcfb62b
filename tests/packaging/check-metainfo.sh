#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The AppStream metainfo passes appstreamcli validate (without the network, which
# would check the home page), is an add-on component, its newest release is the
# project version, and its description names every plugin that the build's
# bundles hold, as lilv names them (a list item each).
#   check-metainfo.sh SOURCE_DIR PROJECT_VERSION BUILD_DIR
# Exits 77 (skipped) without appstreamcli (Debian's appstream) or lv2ls
# (lilv-utils).
set -eu
src=$1 version=$2 build=$3
file=$src/packaging/org.vorna_audio.phaser_stereo_ext.metainfo.xml
fail() {
    echo "check-metainfo: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs appstreamcli lv2ls
# Not under the sanitizer runtime that the sanitized build preloads into the
# programs its tests start: appstreamcli hangs there, and it checks no code of ours.
env -u LD_PRELOAD appstreamcli validate --no-net "$file" || fail "appstreamcli validate fails"
grep -q '<component type="addon">' "$file" || fail "not an add-on component"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$file" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release is '$newest', the project version $version"

# The build's bundles alone, as hosts find them.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-metainfo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
for bundle in "$build"/*.lv2; do
    ln -s "$bundle" "$tmp/"
done
names=$(env -u LD_PRELOAD LV2_PATH="$tmp" lv2ls -n)
[ -n "$names" ] || fail "lilv finds no plugin in $build"
printf '%s\n' "$names" | while IFS= read -r name; do
    grep -qF "<li>$name, " "$file" || fail "the description does not name $name in a list item of its own"
done
