#!/bin/sh
# The module exports its entry points and nothing else.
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
