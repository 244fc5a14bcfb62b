#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The bundles as packagers and users install them: cmake --install with a prefix
# and DESTDIR, make install with PREFIX and DESTDIR or LV2DIR, make install-user
# into a home of the test's own and what it says of PATH, and make uninstall
# and uninstall-user.
# Each installed LV2 folder must hold the build folder's bundles file for file
# and nothing else, the UI module in each bundle with a UI (when the build has
# the UI: VORNA_UI), and lilv must find the same plugins there as in the build,
# with the same presets.
#   check-install.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$(cd "$2" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

fail() {
    echo "check-install: $*" >&2
    exit 1
}

# The bundle folders of the build, as hosts load them in the other tests.
mkdir "$tmp/built"
for bundle in "$build"/*.lv2; do
    [ -d "$bundle" ] && ln -s "$bundle" "$tmp/built/${bundle##*/}"
done
set -- "$tmp"/built/*.lv2
[ -d "$1" ] || fail "no bundle in $build"
plugins=$(LV2_PATH=$tmp/built lv2ls)
for uri in http://vorna-audio.org/lv2/vorna-phaser-stereo-ext http://vorna-audio.org/lv2/vorna-phaser; do
    echo "$plugins" | grep -qx "$uri" || fail "lilv does not find $uri in $build: $plugins"
done
# "PLUGIN LABEL" for each preset lilv finds in LV2 folder $1 (lv2info lists
# their labels under Presets:), sorted.
presets() {
    for plugin in $plugins; do
        LV2_PATH=$1 lv2info "$plugin" | sed -n '/^[[:space:]]*Presets:/,/^$/p' | sed '1d; /^$/d; s/^[[:space:]]*//' |
            sed "s|^|$plugin |"
    done | sort
}
built_presets=$(presets "$tmp/built")
echo "$built_presets" | grep -qx 'http://vorna-audio.org/lv2/vorna-phaser-stereo-ext Default' ||
    fail "lilv finds no Default preset of the phaser in $build: $built_presets"

# The bundles that carry the UI module, when the build has it.
ui_bundles=""
if grep -q '^VORNA_UI:BOOL=ON$' "$build/CMakeCache.txt"; then
    ui_bundles="vorna-phaser.lv2 vorna-sweep.lv2 vorna-phaser-stereo-ext-ui.lv2"
fi

# same LV2_FOLDER HOW: the folder holds exactly the built bundles, the UI
# module among them, and lilv finds the same plugins and presets in it.
same() {
    for bundle in $ui_bundles; do
        [ -f "$1/$bundle/vorna-ui.so" ] || fail "$2 installs no vorna-ui.so into $bundle"
    done
    installed=$(cd "$1" && find . -type f | sort)
    built=$(cd "$tmp/built" && find -L . -type f | sort)
    [ "$installed" = "$built" ] || fail "$2 installs:
$installed
where the build holds:
$built"
    for file in $built; do
        cmp "$tmp/built/$file" "$1/$file" || fail "$2 installs another $file"
    done
    found=$(LV2_PATH=$1 lv2ls)
    [ "$found" = "$plugins" ] || fail "lilv finds $found in what $2 installs, not $plugins"
    found=$(presets "$1")
    [ "$found" = "$built_presets" ] || fail "lilv finds these presets in what $2 installs:
$found
where the build has:
$built_presets"
}

# tools ROOT HOW: vorna-sweep in ROOT/bin with its man page in
# ROOT/share/man/man1, and the Ardour script where Ardour 7 and 8 read packaged
# scripts (Debian's Ardour 7.3: /usr/share/ardour7/scripts).
tools() {
    if [ -x "$build/tools/sweep/vorna-sweep" ]; then
        cmp "$build/tools/sweep/vorna-sweep" "$1/bin/vorna-sweep" || fail "$2 installs no vorna-sweep into bin/"
        ${VORNA_EMULATOR:-} "$1/bin/vorna-sweep" --help >/dev/null || fail "the vorna-sweep $2 installs does not run"
        cmp "$build/tools/sweep/vorna-sweep.1" "$1/share/man/man1/vorna-sweep.1" ||
            fail "$2 installs no vorna-sweep.1 into share/man/man1/"
    fi
    for version in 7 8; do
        cmp "$src/ardour/vorna_phaser_tempo_sweep.lua" "$1/share/ardour$version/scripts/vorna_phaser_tempo_sweep.lua" ||
            fail "$2 installs no Ardour script into share/ardour$version/scripts"
    done
}

DESTDIR=$tmp/cmake cmake --install "$build" --prefix /usr >/dev/null
same "$tmp/cmake/usr/lib/lv2" "cmake --install --prefix /usr"
tools "$tmp/cmake/usr" "cmake --install --prefix /usr"

make -s -C "$src" install BUILD="$build" PREFIX=/usr DESTDIR="$tmp/make" >/dev/null
same "$tmp/make/usr/lib/lv2" "make install PREFIX=/usr"
tools "$tmp/make/usr" "make install PREFIX=/usr"
make -s -C "$src" uninstall BUILD="$build" PREFIX=/usr DESTDIR="$tmp/make" >/dev/null
left=$(cd "$tmp/make/usr" && find . -type f)
[ -z "$left" ] || fail "make uninstall PREFIX=/usr leaves: $left"
make -s -C "$src" install BUILD="$build" LV2DIR=/opt/lv2 DESTDIR="$tmp/make" >/dev/null
same "$tmp/make/opt/lv2" "make install LV2DIR=/opt/lv2"
make -s -C "$src" uninstall LV2DIR=/opt/lv2 DESTDIR="$tmp/make" >/dev/null
left=$(cd "$tmp/make/opt/lv2" && find . -mindepth 1)
[ -z "$left" ] || fail "make uninstall leaves: $left"
# install-user builds first: nothing to do in a built folder. Three of them at
# once in one build folder (a user's terminals, or tests run in parallel)
# all succeed: their configure steps take turns.
for n in 1 2 3; do
    make -s -C "$src" install-user SKIP_DEPS=1 BUILD="$build" HOME="$tmp/user$n" \
        XDG_CONFIG_HOME="$tmp/user$n/config" >"$tmp/user$n.log" 2>&1 &
    eval "pid$n=\$!"
done
for n in 1 2 3; do
    eval "wait \$pid$n" || { cat "$tmp/user$n.log"; fail "make install-user failed beside another"; }
done
rm -rf "$tmp/user2" "$tmp/user3"
mv "$tmp/user1" "$tmp/user"
same "$tmp/user/.lv2" "make install-user"
make -s -C "$src" uninstall-user BUILD="$build" HOME="$tmp/user" XDG_CONFIG_HOME="$tmp/user/config" >/dev/null
left=$(cd "$tmp/user" && find . -type f)
[ -z "$left" ] || fail "make uninstall-user leaves: $left"
# make install-user into a home of its own (its build step left out: -o build)
# says when the home's ~/.local/bin is not on PATH, and how to put it there;
# with it on PATH, nothing of it.
if [ -x "$build/tools/sweep/vorna-sweep" ]; then
    for on in no yes; do
        home=$tmp/home-$on
        path=$PATH
        [ "$on" = no ] || path=$home/.local/bin:$PATH
        PATH=$path make -s -C "$src" -o build install-user SKIP_DEPS=1 BUILD="$build" HOME="$home" \
            XDG_CONFIG_HOME="$home/.config" >"$tmp/user-$on.log" 2>&1 ||
            { cat "$tmp/user-$on.log"; fail "make install-user failed"; }
        [ -x "$home/.local/bin/vorna-sweep" ] || fail "make install-user puts no vorna-sweep into ~/.local/bin"
    done
    grep -qxF "    export PATH=\"$tmp/home-no/.local/bin:\$PATH\"" "$tmp/user-no.log" ||
        fail "make install-user into a ~/.local/bin that is not on PATH does not say how to put it there:
$(cat "$tmp/user-no.log")"
    ! grep -q "PATH" "$tmp/user-yes.log" ||
        fail "make install-user into a ~/.local/bin on PATH speaks of PATH: $(cat "$tmp/user-yes.log")"
fi
echo "check-install: cmake --install, make install and install-user install $(echo "$plugins" | wc -l) plugins" \
    "and their $(echo "$built_presets" | wc -l) presets${ui_bundles:+, the UI module in $ui_bundles}"
