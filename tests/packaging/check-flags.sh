#!/bin/sh
# Checks that a build folder was built with the packager's flags as given in the
# environment: every word of CPPFLAGS and CXXFLAGS on every compile line, with
# no optimisation level of the build's own after the packager's, every word of
# LDFLAGS on each module's link line (the phaser's and Vorna sweep's), and the
# linker's hardening in each module.
#   CPPFLAGS=... CXXFLAGS=... LDFLAGS=... tests/packaging/check-flags.sh BUILD_DIR
set -eu
build=${1:?usage: check-flags.sh BUILD_DIR}
commands=$build/compile_commands.json
# Each module's link line and file.
modules="lv2/CMakeFiles/vorna_module.dir/link.txt:vorna-phaser-stereo-ext.lv2/vorna-phaser-stereo-ext.so
sweep/CMakeFiles/vorna_sweep_module.dir/link.txt:vorna-sweep.lv2/vorna-sweep.so"

fail() {
    echo "check-flags: $*" >&2
    exit 1
}

for file in "$commands" $(echo "$modules" | sed "s|^|$build/|; s|:|\n$build/|"); do
    [ -f "$file" ] || fail "$build is not a complete build: no $file"
done
[ -n "${CPPFLAGS:-}${CXXFLAGS:-}${LDFLAGS:-}" ] || fail "no CPPFLAGS, CXXFLAGS or LDFLAGS to check"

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

for entry in $modules; do
    link=$build/${entry%%:*} module=$build/${entry#*:}
    for word in ${LDFLAGS:-}; do
        grep -q -F -- " $word " "$link" || fail "'$word' is not on the link line of $module"
    done
    case " ${LDFLAGS:-} " in
        *-z,now*) readelf -d "$module" | grep -q 'BIND_NOW' || fail "$module binds lazily" ;;
    esac
    case " ${LDFLAGS:-} " in
        *-z,relro*) readelf -l -W "$module" | grep -q 'GNU_RELRO' || fail "$module has no RELRO segment" ;;
    esac
done
echo "check-flags: $lines compile lines and both modules' link lines carry the packager's flags"
