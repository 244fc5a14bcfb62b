#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Checks that a build folder was built with the packager's flags as given in the
# environment: every word of CPPFLAGS and CXXFLAGS on every compile line, with
# no optimisation level of the build's own after the packager's, every word of
# LDFLAGS on the link line of each module that the install rules install (the
# plugins' and the UI module, whose copies in other bundles are its bytes), and
# the linker's hardening in each module.
#   CPPFLAGS=... CXXFLAGS=... LDFLAGS=... tests/packaging/check-flags.sh BUILD_DIR
# The compile lines come from compile_commands.json. The link lines come from
# the build itself, whatever its generator (Makefiles or Ninja): the modules are
# linked again with cmake --build --verbose, which prints each command it runs.
# That leaves the build as it was, since a link gives the same module each time.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: check-flags.sh BUILD_DIR}
commands=$build/compile_commands.json

fail() {
    echo "check-flags: $*" >&2
    exit 1
}

[ -f "$commands" ] || fail "$build is not a complete build: no $commands"
[ -n "${CPPFLAGS:-}${CXXFLAGS:-}${LDFLAGS:-}" ] || fail "no CPPFLAGS, CXXFLAGS or LDFLAGS to check"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-flags.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

lines=$(grep -c '"command":' "$commands")
[ "$lines" -gt 0 ] || fail "no compile commands in $commands"
for word in ${CPPFLAGS:-} ${CXXFLAGS:-}; do
    with=$(grep '"command":' "$commands" | grep -c -F -- " $word ") || true
    [ "$with" -eq "$lines" ] || fail "'$word' is on $with of $lines compile lines"
done
wanted=$(echo " ${CXXFLAGS:-} " | grep -o -- ' -O[0-9a-z]*' | tail -n 1)
if [ -n "$wanted" ]; then
    grep '"command":' "$commands" | while read -r line; do
        last=$(printf '%s\n' "$line" | grep -o -- ' -O[0-9a-z]*' | tail -n 1)
        [ "$last" = "$wanted" ] || fail "optimisation$last overrides$wanted in: $line"
    done
fi

# Each module as installed, found in the build folder's bundle of the same name.
"$root/scripts/install-bundles" "$build" "$tmp/lv2" >/dev/null
modules=$(cd "$tmp/lv2" && find . -name '*.so' | sed 's|^\./||' | sort)
[ -n "$modules" ] || fail "$build installs no module"
for module in $modules; do
    [ -f "$build/$module" ] || fail "$build is not a complete build: no $build/$module"
    rm -f "$build/$module"
done
cmake --build "$build" --target vorna_bundles --verbose >"$tmp/link.log" 2>&1 || {
    cat "$tmp/link.log" >&2
    fail "the bundles of $build do not build again"
}
count=0
for module in $modules; do
    # The one command with this module after -o (Makefiles write its path from the
    # target's folder, Ninja from the build folder).
    link=$(awk -v m="$module" '{ for (i = 1; i < NF; i++) if ($i == "-o" && ($(i + 1) == m ||
        substr($(i + 1), length($(i + 1)) - length(m)) == "/" m)) { print; next } }' "$tmp/link.log")
    if [ -z "$link" ]; then
        # A copy of a module linked for another bundle (the UI module, in each
        # bundle with a UI): that module's link line, and the same bytes.
        for other in $modules; do
            if [ "$other" = "$module" ] || [ "${other##*/}" != "${module##*/}" ] ||
                ! cmp -s "$build/$other" "$build/$module"; then
                continue
            fi
            link=$(awk -v m="$other" '{ for (i = 1; i < NF; i++) if ($i == "-o" && ($(i + 1) == m ||
                substr($(i + 1), length($(i + 1)) - length(m)) == "/" m)) { print; next } }' "$tmp/link.log")
            [ -z "$link" ] || break
        done
    fi
    [ "$(printf '%s\n' "$link" | grep -c .)" -eq 1 ] || fail "no single link line for $module in:
$(cat "$tmp/link.log")"
    for word in ${LDFLAGS:-}; do
        case " $link " in
            *" $word "*) ;;
            *) fail "'$word' is not on the link line of $module: $link" ;;
        esac
    done
    case " ${LDFLAGS:-} " in
        *-z,now*) readelf -d "$build/$module" | grep -q 'BIND_NOW' || fail "$module binds lazily" ;;
    esac
    case " ${LDFLAGS:-} " in
        *-z,relro*) readelf -l -W "$build/$module" | grep -q 'GNU_RELRO' || fail "$module has no RELRO segment" ;;
    esac
    count=$((count + 1))
done
echo "check-flags: $lines compile lines and the link lines of $count modules carry the packager's flags"
