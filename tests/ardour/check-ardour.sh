#!/bin/sh
# Both bundles in Debian's real Ardour, headless: ardour7-lua on the dummy backend
# builds the session of docs/hosts.md (session.lua) and exports it. Then:
#   - Ardour's plugin list holds the phaser (3 audio inputs, 2 outputs) and Vorna
#     sweep (0 and 1);
#   - the phased track is, sample for sample, what lv2file renders from the
#     exported input and the exported sweep, after a preroll of silence;
#   - the sweep wraps at each bar line of Ardour's tempo map, through a change
#     from 120 to 90 BPM, within one process cycle.
# Each run has its own configuration and cache folders (Ardour keeps its scan
# results there) and its own LV2_PATH with the two bundles alone.
#   check-ardour.sh BUILD_DIR CHECKER
set -eu
build=$(cd "$1" && pwd)
checker=$2
here=$(cd "$(dirname "$0")" && pwd)
phaser_uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
sweep_uri=http://vorna-audio.org/lv2/vorna-sweep
stereo_phase=90
# Ardour 7.3 sometimes dies in glibc's heap checks at the end of an export, with
# or without any plugin (about one run in seven here). A run that died by a
# signal is run again; any other failure counts at once.
attempts=5

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v ardour7-lua >/dev/null 2>&1 ||
    fail "ardour7-lua is missing; run scripts/install-deps --host-tests (make test installs it)"
command -v lv2file >/dev/null 2>&1 || fail "lv2file is missing; run scripts/install-deps"
for bundle in vorna-phaser-stereo-ext.lv2 vorna-sweep.lv2; do
    [ -f "$build/$bundle/manifest.ttl" ] || fail "$bundle is not built in $build"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-ardour-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$tmp/lv2"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$build/vorna-sweep.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"
# Ardour 7.3's AVX-512 mix routine writes 16 bytes past an export buffer (mended
# in Ardour 8.5); without AVX-512F in its flags Ardour takes the AVX routine.
if grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
    export ARDOUR_FPU_FLAGS=95
fi

# 32-bit float WAV at the session's rate, named after the export's range alone.
preset=5f6c1d2e-8a47-4b0e-9d3c-76a1e0b4c2f9
write_preset() {
    mkdir -p "$1"
    cat >"$1/vorna-test.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="Vorna test: 32-bit float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="0" path=""/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF
}

attempt=1
signals=0
while :; do
    run=$tmp/run$attempt
    mkdir -p "$run/config" "$run/cache" "$run/home"
    write_preset "$run/config/ardour7/export"
    status=0
    env HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
        VORNA_RUN_DIR="$run" VORNA_EXPORT_PRESET="$preset" \
        timeout 120 ardour7-lua "$here/session.lua" >"$run/ardour.log" 2>&1 </dev/null || status=$?
    [ "$status" -eq 0 ] && break
    if [ "$status" -gt 128 ] && [ "$attempt" -lt "$attempts" ]; then
        signals=$((signals + 1))
        echo "run $attempt: ardour7-lua died by signal $((status - 128)); running again"
        tail -n 5 "$run/ardour.log" | sed 's/^/    /'
        attempt=$((attempt + 1))
        continue
    fi
    grep -v -e '^lilv_world_load' -e '^error: failed to open file' "$run/ardour.log" | sed 's/^/    /'
    [ "$status" -eq 124 ] && fail "ardour7-lua did not finish within 120 s"
    fail "ardour7-lua failed (status $status, attempt $attempt)"
done
echo "ardour7-lua: $attempt run(s), $signals of them died by a signal"
sed -n 's/^vorna: //p' "$run/ardour.log" >"$run/said"
said() { sed -n "s/^$1 //p" "$run/said"; }

# 1. The plugin list, with the audio ports Ardour counts.
for expected in "$phaser_uri 3 2" "$sweep_uri 0 1"; do
    grep -qxF "plugin $expected" "$run/said" ||
        fail "Ardour's plugin list lacks '$expected'; it holds: $(said plugin | tr '\n' ';')"
done
echo "Ardour lists: $(said plugin | tr '\n' ';')"
[ "$(said pins)" = "0 1 2" ] || fail "the phaser's pins map to $(said pins), not 0 1 2"

# 2. The phased track against lv2file, in Ardour's process cycle, after a preroll
# of silence of whole cycles (the phaser's smoothers step by cycle).
cycle=$(said cycle)
preroll=$((cycle * 96))
"$checker" material "$run/mix.wav" $preroll "$run/material.wav"
lv2file -b "$cycle" -i "$run/material.wav" -o "$run/expected.wav" \
    -c 1:lv2_audio_in_1 -c 2:lv2_audio_in_2 -c 3:lv2_audio_in_3 -p stereo_phase:$stereo_phase \
    "$phaser_uri" >"$run/lv2file.log" 2>&1 || { cat "$run/lv2file.log"; fail "lv2file failed"; }
"$checker" compare "$run/mix.wav" $preroll "$run/expected.wav" ||
    fail "the phased track is not what lv2file renders"

# 3. The sweep's wraps on the bar lines.
# shellcheck disable=SC2046
"$checker" wraps "$run/mix.wav" "$cycle" $(said bar | cut -d' ' -f2) ||
    fail "the sweep does not wrap on Ardour's bar lines"
echo "Ardour hosts both plugins as docs/hosts.md says"
