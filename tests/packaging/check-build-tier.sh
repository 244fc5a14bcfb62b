#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# A plain make builds both bundles on a machine with only the build's own
# packages: the compiler, CMake, pkg-config, lv2-dev, libsndfile, and X11 and
# Cairo for the UIs (without them, configure fails and names them and
# -DVORNA_UI=OFF). A fresh
# build folder is configured as the Makefile's plain make does (BUILD_TESTING
# off) with the test packages out of sight: CMake may not find GTest or Google
# Benchmark, and pkg-config answers for lv2 and sndfile alone. Then it builds,
# and installs the same bundle files as the full build BUILD_DIR, with the same
# Turtle files. Configured with no options (the tests on), it fails at configure
# and says what to install or to turn off.
#   check-build-tier.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$(cd "$2" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-tier.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

fail() {
    echo "check-build-tier: $*" >&2
    exit 1
}

# pkg-config that knows only the build's packages; what else is asked for is
# logged. With VORNA_TIER_NO_UI set it knows neither X11 nor Cairo.
real=$(command -v pkg-config) || fail "no pkg-config"
cat >"$tmp/pkg-config" <<WRAPPER
#!/bin/sh
for arg; do
    case \$arg in
        -*) ;;
        x11 | cairo) [ -z "\${VORNA_TIER_NO_UI:-}" ] || { echo "Package \$arg was not found" >&2; exit 1; } ;;
        lv2 | sndfile) ;;
        *) echo "\$arg" >>"$tmp/refused"; echo "Package \$arg was not found" >&2; exit 1 ;;
    esac
done
exec "$real" "\$@"
WRAPPER
chmod +x "$tmp/pkg-config"

hidden="-DPKG_CONFIG_EXECUTABLE=$tmp/pkg-config -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
# With no options, as CMake's convention has it, the tests are on: configure
# stops there, naming the test packages and the way to leave the tests out.
# shellcheck disable=SC2086
if env -u CMAKE_BUILD_TYPE cmake -S "$src" -B "$tmp/default" $hidden >"$tmp/default.log" 2>&1; then
    fail "configuring with no options and without the test packages succeeds"
fi
for word in libgtest-dev libbenchmark-dev liblilv-dev -DBUILD_TESTING=OFF; do
    grep -q -F -- "$word" "$tmp/default.log" || fail "configuring with no options and without the test packages does not name $word:
$(cat "$tmp/default.log")"
done
# Without X11 and Cairo, configure stops at the UIs, naming their packages and
# the option that leaves them out.
# shellcheck disable=SC2086
if VORNA_TIER_NO_UI=1 env -u CMAKE_BUILD_TYPE cmake -S "$src" -B "$tmp/no-ui" -DBUILD_TESTING=OFF \
    $hidden >"$tmp/no-ui.log" 2>&1; then
    fail "configuring without X11 and Cairo succeeds"
fi
for word in libx11-dev libcairo2-dev -DVORNA_UI=OFF; do
    grep -q -F -- "$word" "$tmp/no-ui.log" || fail "configuring without X11 and Cairo does not name $word:
$(cat "$tmp/no-ui.log")"
done
rm -f "$tmp/refused"
# shellcheck disable=SC2086
if ! env -u CMAKE_BUILD_TYPE cmake -S "$src" -B "$tmp/build" -DBUILD_TESTING=OFF \
    $hidden >"$tmp/configure.log" 2>&1; then
    cat "$tmp/configure.log" >&2
    fail "configuring without the test packages fails"
fi
[ ! -s "$tmp/refused" ] || fail "the build asks pkg-config for: $(sort -u "$tmp/refused" | tr '\n' ' ')"
cmake --build "$tmp/build" -j "${JOBS:-2}" >"$tmp/build.log" 2>&1 || {
    cat "$tmp/build.log" >&2
    fail "the build without the test packages fails"
}
"$src/scripts/install-bundles" "$tmp/build" "$tmp/lv2" >/dev/null
"$src/scripts/install-bundles" "$build" "$tmp/full" >/dev/null
files=$(cd "$tmp/lv2" && find . | sort)
[ "$files" = "$(cd "$tmp/full" && find . | sort)" ] || fail "the build tier installs:
$files
where the full build installs:
$(cd "$tmp/full" && find . | sort)"
for ttl in $(cd "$tmp/lv2" && find . -name '*.ttl'); do
    cmp "$tmp/full/$ttl" "$tmp/lv2/$ttl" || fail "the build tier's $ttl differs"
done
bundles=""
for dir in "$tmp/lv2"/*; do bundles="$bundles ${dir##*/}"; done
echo "check-build-tier: the bundles build with lv2 and sndfile alone:$bundles"
