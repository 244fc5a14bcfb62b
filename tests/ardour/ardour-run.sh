# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh disable=SC2154 # build and src: the caller's
# Sourced by the Ardour tests: ardour7-lua on the dummy backend with
# configuration, cache and home folders of its own per run, an export preset
# for 32-bit float WAV, and the rerun of a run that died by a signal.
#
# The caller sets `build` and `here` (this folder), then calls ardour_setup, which makes $tmp and
# $tmp/lv2 (LV2_PATH, the plugins' bundles alone); it may define prepare_run, called
# with each run's folder before Ardour starts (install_user is one for the
# tests of the installed action script), and then calls
# run_ardour LUA_SCRIPT [VAR=VALUE...], which sets `run` to the folder of the run
# that finished and writes its "vorna:" lines into $run/said.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

ardour_setup() {
    # shellcheck source=tests/support/skip.sh
    . "$here/../support/skip.sh"
    needs ardour7-lua lv2file
    for bundle in vorna-phaser-stereo-ext.lv2 vorna-sweep.lv2 vorna-phaser.lv2; do
        [ -f "$build/$bundle/manifest.ttl" ] || fail "$bundle is not built in $build"
    done
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-ardour-test.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    trap 'exit 1' INT TERM HUP
    mkdir "$tmp/lv2"
    ln -s "$build/vorna-phaser-stereo-ext.lv2" "$build/vorna-sweep.lv2" "$build/vorna-phaser.lv2" "$tmp/lv2/"
    export LV2_PATH="$tmp/lv2"
    # Ardour 7.3's AVX-512 mix routine writes 16 bytes past an export buffer
    # (mended in Ardour 8.5); without AVX-512F in its flags Ardour takes the AVX
    # routine.
    if grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
        export ARDOUR_FPU_FLAGS=95
    fi
}

prepare_run() { :; }

# install_user RUN: make install-user into RUN's home and configuration, from
# the source tree `src` (its build step left out: ardour_setup found the bundles
# built), and Ardour's LV2_PATH on the bundles it put there:
# the plugins and the action script as a user gets them.
install_user() {
    make -s -C "$src" -o build install-user SKIP_DEPS=1 BUILD="$build" HOME="$1/home" \
        XDG_CONFIG_HOME="$1/config" >"$1/install.log" 2>&1 ||
        { cat "$1/install.log"; fail "make install-user failed"; }
    for version in 7 8; do
        [ -f "$1/config/ardour$version/scripts/vorna_phaser_tempo_sweep.lua" ] ||
            fail "make install-user puts no vorna_phaser_tempo_sweep.lua into ~/.config/ardour$version/scripts"
    done
    export LV2_PATH="$1/home/.lv2"
}

# What the sessions share, beside this file; the Lua scripts load it.
kit=$here/kit.lua

# 32-bit float WAV at the session's rate, named after the export's range alone.
preset=5f6c1d2e-8a47-4b0e-9d3c-76a1e0b4c2f9
write_preset() {
    mkdir -p "$1"
    cat >"$1/vorna-test.preset" <<PRESET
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
PRESET
}

# Ardour 7.3 sometimes dies in glibc's heap checks at the end of an export, with
# or without any plugin (about one run in seven here). A run that died by a
# signal is run again, up to five runs; any other failure counts at once.
run_ardour() {
    lua=$1
    shift
    attempt=1
    signals=0
    while :; do
        runs=$((${runs:-0} + 1))
        run=$tmp/run$runs
        mkdir -p "$run/config" "$run/cache" "$run/home"
        write_preset "$run/config/ardour7/export"
        prepare_run "$run"
        status=0
        env HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
            VORNA_RUN_DIR="$run" VORNA_EXPORT_PRESET="$preset" VORNA_ARDOUR_KIT="$kit" "$@" \
            timeout 120 ardour7-lua "$lua" >"$run/ardour.log" 2>&1 </dev/null || status=$?
        [ "$status" -eq 0 ] && break
        if [ "$status" -gt 128 ] && [ "$attempt" -lt 5 ]; then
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
}

said() { sed -n "s/^$1 //p" "$run/said"; }
