#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# docs/hosts.md's headless Ardour recipe, taken from the page and run as
# printed with Debian's ardour7-lua, in a home of the test's own: make
# install-user there first, and a session ~/Music/song with the tracks Guitar,
# Keys and Bass (ardour-recipe.lua). Reopened after the recipe, the session
# must hold one bus with Vorna sweep, a phaser fed from it on Guitar and on
# Keys, and nothing on Bass.
#   check-ardour-recipe.sh SOURCE_DIR BUILD_DIR
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
here=$src/tests/ardour
session_lua=$src/tests/recipes/ardour-recipe.lua

# shellcheck source=tests/ardour/ardour-run.sh
. "$here/ardour-run.sh"
ardour_setup
# shellcheck source=tests/recipes/doc-block.sh
. "$src/tests/recipes/doc-block.sh"

page=$src/docs/hosts.md
n=1
while :; do
    recipe=$(doc_block "$page" Ardour $n)
    [ -n "$recipe" ] || fail "no block of the Ardour section of $page writes phase-tracks.lua"
    case $recipe in "cat >phase-tracks.lua"*) break ;; esac
    n=$((n + 1))
done
printf '%s\n' "$recipe" >"$tmp/recipe.sh"

# The home the recipe runs in, as a user's after make install-user (its build
# step left out: -o build).
home=$tmp/home
make -s -C "$src" -o build install-user SKIP_DEPS=1 BUILD="$build" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "make install-user failed"; }
export LV2_PATH="$home/.lv2"
in_home() { env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" "$@"; }

run_ardour "$session_lua" VORNA_STAGE=make HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache"

echo "--- from $page:"
sed 's/^/    /' "$tmp/recipe.sh"
mkdir "$tmp/work"
# A run that died by a signal is run again, as run_ardour does (Ardour 7.3
# now and then dies in glibc's heap checks), up to three runs.
attempt=1
while :; do
    status=0
    (cd "$tmp/work" && in_home timeout 120 sh -e "$tmp/recipe.sh") >"$tmp/recipe.log" 2>&1 </dev/null ||
        status=$?
    [ "$status" -eq 0 ] && break
    if [ "$status" -gt 128 ] && [ "$attempt" -lt 3 ]; then
        echo "run $attempt: the recipe died by signal $((status - 128)); running again"
        attempt=$((attempt + 1))
        continue
    fi
    grep -v -e '^lilv_world_load' -e '^error: failed to open file' "$tmp/recipe.log" | sed 's/^/    /'
    fail "the recipe failed (status $status)"
done
grep "^Vorna phaser with tempo sweep: " "$tmp/recipe.log" | sed 's/^/    /' || fail "the recipe does not say what the script did"

run_ardour "$session_lua" VORNA_STAGE=check HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache"
want() {
    got=$(said "$1")
    [ "$got" = "$2" ] || fail "$3: got '$got', want '$2'"
}
want buses 1 "routes with Vorna sweep"
for track in Guitar Keys; do
    want "track $track" "1 1" "track $track: phasers, of them fed from the bus"
done
want "track Bass" "0 0" "track Bass, not named in the recipe: phasers, of them fed from the bus"
echo "the headless recipe phases Guitar and Keys from one sweep bus and leaves Bass alone"
