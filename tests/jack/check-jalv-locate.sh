#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Vorna sweep in jalv under a private JACK server (jalv-under-jack.sh), with
# vorna-test-jack-locate as the song's timebase master: it starts the
# transport, locates while rolling and checks that every period of the sweep
# follows the song position, the period JACK reports as Starting included.
#   check-jalv-locate.sh BUILD_DIR MASTER
set -eu
build=$(cd "$1" && pwd)
master=$2
uri=http://vorna-audio.org/lv2/vorna-sweep
rate=48000
period=256
attempts=3

# shellcheck source=tests/jack/jalv-under-jack.sh
. "$(dirname "$0")/jalv-under-jack.sh"
# shellcheck disable=SC2119 # no tools beyond those jalv-under-jack.sh needs
jack_test_setup
[ -d "$build/vorna-sweep.lv2" ] || fail "Vorna sweep's bundle is not built in $build"
mkdir "$tmp/lv2"
ln -s "$build/vorna-sweep.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"

# A client name of our own: the checker finds the plugin's output by symbol.
jalv_args="-n vorna-sweep -x $uri"
run_with_jalv "Vorna sweep in jalv does not follow the song through a locate" \
    "$master" vorna-sweep
echo "Vorna sweep in jalv follows the song through locates while rolling"
