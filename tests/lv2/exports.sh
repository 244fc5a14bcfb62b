#!/bin/sh
# The module exports its two entry points and nothing else.
set -eu
module="$1"
actual=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
expected=$(printf 'lv2_descriptor\nlv2_generate_ttl\n')
if [ "$actual" != "$expected" ]; then
    echo "exported symbols of $module:"
    echo "$actual"
    exit 1
fi
# C linkage: the plain names must also be functions, not data.
nm -D --defined-only "$module" | awk '$2 != "T" { print "not a function: " $0; bad = 1 } END { exit bad }'
