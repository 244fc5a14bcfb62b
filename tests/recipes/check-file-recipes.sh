#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The file recipes, taken from the pages and run as printed in a folder of
# their own, with the build's vorna-sweep first on PATH and its bundles alone
# on LV2_PATH:
#   lv2file      docs/hosts.md's lv2file lines on a 44.1 kHz, 9 s input.wav (a
#                comb of sines): output.wav must have the input's rate and
#                length, and notches sweeping every 4 s (the recipe's 0.25 Hz);
#   vorna-phaser the README's Vorna phaser line on the same input: the input's
#                length, and notches sweeping every 2 s (Tempo at 120 BPM);
#   vorna-sweep  docs/vorna-sweep.md's examples, line by line: each succeeds, and
#                sox -V3 reads what it writes without a warning.
#   check-file-recipes.sh SOURCE_DIR BUILD_DIR LISTENER lv2file|vorna-phaser|vorna-sweep
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
listener=$3
which=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/recipes/doc-block.sh
. "$here/doc-block.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs sox lv2file
[ -x "$build/tools/sweep/vorna-sweep" ] || fail "vorna-sweep is not built in $build"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-recipe-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir "$tmp/bin" "$tmp/lv2" "$tmp/work"
ln -s "$build/tools/sweep/vorna-sweep" "$tmp/bin/"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$build/vorna-phaser.lv2" "$tmp/lv2/"
export PATH="$tmp/bin:$PATH" LV2_PATH="$tmp/lv2"
cd "$tmp/work"
"$listener" comb input.wav 44100 9

# show_and_run FILE: prints the recipe, then runs it; fails with its output.
show_and_run() {
    echo "--- from $page:"
    sed 's/^/    /' "$1"
    sh -e "$1" >"$tmp/out" 2>&1 || { sed 's/^/    /' "$tmp/out"; fail "the recipe failed"; }
}
# no_sox_warning FILE: sox reads it and says no warning at its most talkative.
no_sox_warning() {
    warnings=$(sox -V3 "$1" -n 2>&1 | grep -i warn || true)
    [ -z "$warnings" ] || fail "sox warns reading $1: $warnings"
}

case $which in
    lv2file)
        page=$src/docs/hosts.md
        doc_block "$page" lv2file 1 >"$tmp/recipe.sh"
        [ -s "$tmp/recipe.sh" ] || fail "no lv2file recipe in $page"
        show_and_run "$tmp/recipe.sh"
        no_sox_warning sweep.wav
        for file in input.wav output.wav; do
            echo "$file: $(soxi -r "$file") Hz, $(soxi -s "$file") frames"
        done
        [ "$(soxi -r output.wav)" = 44100 ] || fail "output.wav is at $(soxi -r output.wav) Hz, not the input's 44100"
        [ "$(soxi -s output.wav)" = "$(soxi -s input.wav)" ] ||
            fail "output.wav has $(soxi -s output.wav) frames, the input $(soxi -s input.wav)"
        sox -M output.wav sweep.wav -e float -b 32 "$tmp/heard.wav"
        "$listener" analyse "$tmp/heard.wav" 4 || fail "output.wav carries no notches sweeping at 0.25 Hz"
        echo "the lv2file recipe renders the phaser at the input's rate and length"
        ;;
    vorna-phaser)
        page=$src/README.md
        doc_block "$page" "Insert Vorna phaser" 1 >"$tmp/recipe.sh"
        [ -s "$tmp/recipe.sh" ] || fail "no Vorna phaser recipe in $page"
        # In floats, as lv2file writes its output in its input's format: so
        # that the output can be compared exactly.
        sox input.wav -e float -b 32 "$tmp/float.wav" && mv "$tmp/float.wav" input.wav
        show_and_run "$tmp/recipe.sh"
        [ "$(soxi -s output.wav)" = "$(soxi -s input.wav)" ] ||
            fail "output.wav has $(soxi -s output.wav) frames, the input $(soxi -s input.wav)"
        # Without a transport: Tempo at 120 BPM from the start, 4 beats a cycle,
        # which vorna-sweep writes as Vorna sweep does, within 1e-6 (its tempo
        # arithmetic is its own; tests/phaser holds Vorna phaser to the chained
        # plugins bit for bit). The ext phaser fed with it must give output.wav.
        vorna-sweep --tempo 120 --like input.wav "$tmp/sweep.wav" >/dev/null
        sox -M output.wav "$tmp/sweep.wav" -e float -b 32 "$tmp/heard.wav"
        "$listener" analyse "$tmp/heard.wav" 2 || fail "output.wav carries no notches sweeping every 2 s"
        sox -M input.wav "$tmp/sweep.wav" -e float -b 32 "$tmp/fed.wav"
        lv2file -i "$tmp/fed.wav" -o "$tmp/ext.wav" -c 1:lv2_audio_in_1 -c 2:lv2_audio_in_2 \
            -c 3:lv2_audio_in_3 http://vorna-audio.org/lv2/vorna-phaser-stereo-ext >"$tmp/ext.log" 2>&1 ||
            { cat "$tmp/ext.log"; fail "lv2file failed on the ext phaser"; }
        "$listener" same "$tmp/ext.wav" output.wav 1e-5 ||
            fail "output.wav is not what the ext phaser gives with vorna-sweep's 2 s cycle on its third input"
        echo "the Vorna phaser recipe sweeps by itself, a cycle every 2 s: the ext phaser's output with that sweep"
        ;;
    vorna-sweep)
        page=$src/docs/vorna-sweep.md
        doc_block "$page" "The \`vorna-sweep\` tool" 1 >"$tmp/recipe.sh"
        [ -s "$tmp/recipe.sh" ] || fail "no vorna-sweep examples in $page"
        lines=0
        while IFS= read -r line; do
            printf '%s\n' "$line" >"$tmp/line.sh"
            rm -f sweep.wav
            show_and_run "$tmp/line.sh"
            case $line in
                *--help*) grep -q -- --like "$tmp/out" || fail "--help does not name --like" ;;
                *) no_sox_warning sweep.wav ;;
            esac
            lines=$((lines + 1))
        done <"$tmp/recipe.sh"
        # --help and the page name the same options.
        section=$(awk '/^## / { inside = ($0 == "## The `vorna-sweep` tool") } inside' "$page")
        in_page=$(printf '%s\n' "$section" | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
        in_help=$(vorna-sweep --help | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
        [ "$in_page" = "$in_help" ] || fail "$page names $in_page, --help $in_help"
        echo "the $lines lines of $page run, and sox reads every file without a warning; --help and the page name $in_help"
        ;;
    *) fail "which recipe: lv2file, vorna-phaser or vorna-sweep" ;;
esac
