#!/bin/sh
# Checks that a build folder was built with the packager's flags as given in the
# environment: every word of CPPFLAGS and CXXFLAGS on every compile line, with
# no optimisation level of the build's own after the packager's, every word of
# LDFLAGS on the module's link line, and the linker's hardening in the module.
#   CPPFLAGS=... CXXFLAGS=... LDFLAGS=... tests/packaging/check-flags.sh BUILD_DIR
set -eu
build=${1:?usage: check-flags.sh BUILD_DIR}
commands=$build/compile_commands.json
link=$build/lv2/CMakeFiles/vorna_module.dir/link.txt
module=$build/vorna-phaser-stereo-ext.lv2/vorna-phaser-stereo-ext.so

fail() {
    echo "check-flags: $*" >&2
    exit 1
}

for file in "$commands" "$link" "$module"; do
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

for word in ${LDFLAGS:-}; do
    grep -q -F -- " $word " "$link" || fail "'$word' is not on the module's link line"
done
case " ${LDFLAGS:-} " in
    *-z,now*) readelf -d "$module" | grep -q 'BIND_NOW' || fail "the module binds lazily" ;;
esac
case " ${LDFLAGS:-} " in
    *-z,relro*) readelf -l -W "$module" | grep -q 'GNU_RELRO' || fail "the module has no RELRO segment" ;;
esac
echo "check-flags: $lines compile lines and the module's link line carry the packager's flags"
