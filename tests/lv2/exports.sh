#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The module exports its entry points and nothing else, and imports no name that
# another module could answer.
#   exports.sh MODULE [SYMBOL...]    (by default the phaser's two)
set -eu
module="$1"
shift
[ $# -gt 0 ] || set -- lv2_descriptor lv2_generate_ttl
actual=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
    echo "exported symbols of $module:"
    echo "$actual"
    exit 1
fi
# C linkage: the plain names must also be functions, not data.
nm -D --defined-only "$module" | awk '$2 != "T" { print "not a function: " $0; bad = 1 } END { exit bad }'
# Nor does it leave a name of its own to the dynamic linker: a weak import
# without a library's version binds to whatever another module defines under
# that name (as C++'s per-thread set-up functions would). The start files' own
# hooks are the only ones expected, and, in the archives' build with the C++
# runtime linked in, the runtime's handler of a call to a pure virtual
# function: it is only ever called by a program that is already broken, and
# every definition of it aborts.
weak=$(nm -D --undefined-only "$module" | awk '$1 == "w" && $2 !~ /@/ { print $2 }' |
    grep -v -x -e _ITM_deregisterTMCloneTable -e _ITM_registerTMCloneTable \
        -e __gmon_start__ -e __cxa_finalize -e __cxa_pure_virtual) || true
if [ -n "$weak" ]; then
    echo "weak imports of $module that any module could answer:"
    echo "$weak"
    exit 1
fi
