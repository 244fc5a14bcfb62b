#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The tests run scripts from the source tree (Python among them, which leaves
# its byte-code beside the script it runs), and whatever they write must go to
# the build folder: a file left in the source tree ends up in a user's
# `git status`, in the release tarball, or in the REUSE check, which then passes
# or fails by the order ctest ran the tests in.
#   check-source-tree.sh stamp SOURCE_DIR STAMP   before the tests (ctest fixture setup)
#   check-source-tree.sh check SOURCE_DIR STAMP   after them (its cleanup): fails on a
#                                                 file written since the stamp
# Build folders inside the source tree (any folder holding a CMakeCache.txt)
# and .git are passed by.
set -eu
mode=$1 src=$2 stamp=$3
case $mode in
stamp)
    mkdir -p "$(dirname "$stamp")"
    : >"$stamp"
    ;;
check)
    [ -f "$stamp" ] || { echo "check-source-tree: no $stamp (run the whole suite)" >&2; exit 1; }
    written=$(find "$src" \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
        -o -newer "$stamp" ! -type d -print)
    if [ -n "$written" ]; then
        echo "check-source-tree: the tests wrote into the source tree:" >&2
        echo "$written" >&2
        exit 1
    fi
    echo "check-source-tree: nothing written into $src"
    ;;
*)
    echo "usage: check-source-tree.sh stamp|check SOURCE_DIR STAMP" >&2
    exit 2
    ;;
esac
