#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The tests that run a tool of another package, on a PATH without it, and the
# ones that read pictures with Pillow, on a PYTHONPATH that hides it: each
# skips (exit 77) with one line that names the Debian package, and with
# VORNA_NO_SKIP set, as CI sets it, fails instead.
#   check-skips.sh SOURCE_DIR BUILD_DIR
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-skips.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every program of the PATH but the ones taken away.
taken="ardour7-lua lv2file sox lv2_validate sord_validate jackd jalv jalv.gtk3 Xvfb valgrind appstreamcli reuse shellcheck chromium aarch64-linux-gnu-g++"
mkdir "$tmp/bin"
IFS=:
for dir in $PATH; do
    [ -d "$dir" ] || continue
    for prog in "$dir"/*; do
        [ -e "$prog" ] || continue
        name=${prog##*/}
        case " $taken " in *" $name "*) continue ;; esac
        [ -e "$tmp/bin/$name" ] || ln -s "$prog" "$tmp/bin/$name"
    done
done
unset IFS
# A PIL that every python3 finds before its own, and that fails to import.
mkdir -p "$tmp/no-pil/PIL"
echo 'raise ImportError("hidden by check-skips.sh")' >"$tmp/no-pil/PIL/__init__.py"
no_pil="PYTHONPATH=$tmp/no-pil"
# What the picture checks read first: that the demo ran, that the pedals were drawn.
: >"$tmp/picture.log"
mkdir "$tmp/drawn"
: >"$tmp/drawn/done"

# test | the package its line names | the script and its arguments | the environment
cases="ardour.session_matches_lv2file|ardour|tests/ardour/check-ardour.sh $build /bin/true
ardour.factory_presets|ardour|tests/ardour/check-ardour-presets.sh $build /bin/true
ardour.old_session_keeps_its_controls|ardour|tests/ardour/old-session.sh $build
ardour.action_script_phases_tracks|ardour|tests/ardour/check-ardour-action.sh $src $build /bin/true
demo.run|sox|tests/demo/run-demo.sh $src $build $tmp/demo
ui.host_fixture|xvfb|tests/ui/run.sh $src check-fixture.py /bin/true $tmp
ui.host_fixture_leaks|valgrind|tests/ui/run.sh $src check-leaks.py /bin/true $tmp
ui.fixture_in_jalv_gtk3|jalv|tests/ui/run.sh $src check-jalv.sh /bin/true /bin/true $tmp
lv2.validate|lv2-dev|tests/lv2/validate.sh $build/vorna-phaser-stereo-ext.lv2/manifest.ttl
sweep.validate|lv2-dev|tests/sweep/validate.sh $build/vorna-sweep.lv2/manifest.ttl
jack.jalv_matches_lv2file|jackd2|tests/jack/check-jalv.sh $src $build
recipes.lv2file|sox|tests/recipes/check-file-recipes.sh $src $build /bin/true lv2file
recipes.ardour_headless|ardour|tests/recipes/check-ardour-recipe.sh $src $build
packaging.metainfo|appstream|tests/packaging/check-metainfo.sh $src 0 $build
packaging.reuse|reuse|tests/packaging/check-reuse.sh $src
scripts.shellcheck|shellcheck|tests/scripts/check-shellcheck.sh $src
packaging.cross_emulator|g++-aarch64-linux-gnu|tests/packaging/check-cross-emulator.sh $src $build
modgui.render|chromium|tests/modgui/render.sh $src $build/tools/modgui-render/vorna-modgui-data $build $tmp/render
modgui.render|python3-pil|tests/modgui/render.sh $src $build/tools/modgui-render/vorna-modgui-data $build $tmp/render|$no_pil
modgui.screenshots_are_current|python3-pil|tests/modgui/check.sh tests/modgui/check-screenshots.py $src $tmp/drawn PIL|$no_pil
demo.picture_is_current|python3-pil|tests/demo/check-picture.sh $src $tmp/picture|$no_pil
demo.clip_is_current|python3-pil|tests/demo/check-clip.sh $src $tmp/picture|$no_pil"

printf '%s\n' "$cases" | while IFS='|' read -r test package command environment; do
    for switch in "" 1; do
        status=0
        # shellcheck disable=SC2086 # the command's words and the environment's
        (cd "$src" && env PATH="$tmp/bin" VORNA_NO_SKIP="$switch" $environment sh $command) >"$tmp/out" 2>&1 </dev/null || status=$?
        if [ -z "$switch" ]; then
            [ "$status" -eq 77 ] || { fail "$test: exit $status without its tool, not 77 (a skip): $(cat "$tmp/out")"; continue; }
            [ "$(grep -c . "$tmp/out")" -eq 1 ] || fail "$test: its skip says more than one line: $(cat "$tmp/out")"
            grep -q "^skipped: .*Debian package ${package}[;)]" "$tmp/out" || fail "$test: its skip does not name $package: $(cat "$tmp/out")"
        else
            [ "$status" -eq 1 ] || fail "$test: exit $status under VORNA_NO_SKIP, not 1 (a failure): $(cat "$tmp/out")"
        fi
    done
done >"$tmp/report" 2>&1
cat "$tmp/report"
[ ! -s "$tmp/report" ] || exit 1
echo "each test whose tool is missing skips in one line naming its package, and fails under VORNA_NO_SKIP"
