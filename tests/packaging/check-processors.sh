#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The one table of processors, cmake/processors.txt, as the scripts
# (scripts/processors.sh) and a cross build (cmake/CrossEmulator.cmake) read
# it: every row has all its columns; CrossEmulator takes a processor's qemu
# from the table by its name, by Debian's and by its triplet's first part; and
# each processor that is cross-built (all but x86_64, where the project is
# built) has its toolchain file cmake/TRIPLET.cmake, whose processor leads to
# the same qemu. Stand-ins for the qemu programs on the PATH, so that none runs
# and none need be installed.
#   check-processors.sh SOURCE_DIR
set -eu
root=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-processors.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
failures=0
fail() {
    echo "check-processors: $*" >&2
    failures=$((failures + 1))
}
. "$root/scripts/processors.sh"

# emulator PROCESSOR|-  [TOOLCHAIN]: the first word of the emulator that
# CrossEmulator.cmake takes for a cross build for PROCESSOR, or for the one
# TOOLCHAIN sets.
emulator() {
    {
        echo "set(CMAKE_CROSSCOMPILING ON)"
        if [ -n "${2:-}" ]; then echo "include($2)"; else echo "set(CMAKE_SYSTEM_PROCESSOR $1)"; fi
        echo "include($root/cmake/CrossEmulator.cmake)"
    } >"$tmp/probe.cmake"
    PATH="$tmp/bin:$PATH" cmake -P "$tmp/probe.cmake" 2>&1 |
        sed -n 's/^-- Cross build: the target.s programs run through \([^ ;]*\).*/\1/p'
}

mkdir "$tmp/bin"
names=$(processor_names)
for name in $names; do
    processor "$name"
    printf '#!/bin/sh\n' >"$tmp/bin/$proc_qemu"
    chmod +x "$tmp/bin/$proc_qemu"
done
rows=0
for name in $names; do
    rows=$((rows + 1))
    processor "$name"
    [ -n "$proc_machine" ] || fail "$name: a column is missing in cmake/processors.txt"
    case $proc_loader in /*) ;; *) fail "$name: its loader '$proc_loader' is no path (a column missing?)" ;; esac
    want=$tmp/bin/$proc_qemu
    for alias in "$proc_name" "$proc_debian" "${proc_triplet%%-*}"; do
        got=$(emulator "$alias")
        [ "$got" = "$want" ] || fail "a cross build for $alias ($name) runs through '$got', not $want"
    done
    [ "$name" != x86_64 ] || continue
    toolchain=$root/cmake/$proc_triplet.cmake
    if [ ! -f "$toolchain" ]; then
        fail "$name: no toolchain file cmake/$proc_triplet.cmake"
        continue
    fi
    got=$(emulator - "$toolchain")
    [ "$got" = "$want" ] || fail "a cross build with cmake/$proc_triplet.cmake runs through '$got', not $want"
done
[ "$rows" -gt 0 ] || fail "no processor in cmake/processors.txt"
[ "$failures" -eq 0 ] || exit 1
echo "check-processors: $names, each through its qemu"
