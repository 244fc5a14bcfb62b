#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The AppStream metainfo passes appstreamcli validate (without the network, which
# would check the home page), is an add-on component, and its newest release is
# the project version.
#   check-metainfo.sh SOURCE_DIR PROJECT_VERSION
# Exits 77 (skipped) without appstreamcli (Debian's appstream).
set -eu
src=$1 version=$2
file=$src/packaging/org.vorna_audio.phaser_stereo_ext.metainfo.xml
fail() {
    echo "check-metainfo: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs appstreamcli
# Not under the sanitizer runtime that the sanitized build preloads into the
# programs its tests start: appstreamcli hangs there, and it checks no code of ours.
env -u LD_PRELOAD appstreamcli validate --no-net "$file" || fail "appstreamcli validate fails"
grep -q '<component type="addon">' "$file" || fail "not an add-on component"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$file" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release is '$newest', the project version $version"
