#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Debian's shellcheck over every shell file git tracks, found by its #! line
# (sh, bash or dash, directly or through env) or, for a file that is sourced,
# by a "# shellcheck shell=" line at its head: nothing found, at any severity.
# From the source root, so that the files' "# shellcheck source=" lines
# resolve, and with -x, which follows them. A finding that is wrong for a line
# is silenced there, with its reason (# shellcheck disable=SC... # why).
#   check-shellcheck.sh SOURCE_DIR
# Skips (tests/support/skip.sh) without shellcheck or git, and outside a clone.
set -eu
src=$1
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs shellcheck git
[ -e "$src/.git" ] || skip "$src is not a git clone (a release tarball is checked in its clone)"
cd "$src"
files=$(git ls-files | while IFS= read -r path; do
    [ -f "$path" ] || continue
    [ ! -L "$path" ] || continue
    if head -n 1 "$path" | grep -qE '^#! *(/usr)?/bin/(env +)?(ba|da)?sh( |$)' ||
        head -n 10 "$path" | grep -q '^# shellcheck shell='; then
        echo "$path"
    fi
done)
if [ -z "$files" ]; then
    echo "check-shellcheck: no shell file among the tracked files" >&2
    exit 1
fi
# shellcheck disable=SC2086 # the paths, a word each
if ! shellcheck -x $files; then
    echo "check-shellcheck: shellcheck finds the above" >&2
    exit 1
fi
echo "check-shellcheck: $(echo "$files" | wc -l) shell files, nothing found"
