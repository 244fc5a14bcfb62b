#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The copyright and licence of every file, in the form REUSE reads them:
# in a copy of the tracked files, scripts/spdx-headers gives each file that lacks
# one its header (or .reuse/dep5 covers it), only adding lines, after which
# reuse lint passes and a second run changes nothing. The copy, so that a tree
# whose headers are not yet added is checked the same way as one whose are.
# Then, with the header taken off one file of each kind that scripts/spdx-headers
# names reuse a comment style or template for (and of a C++ file, which reuse
# knows itself), each must come back byte for byte as committed.
#   check-reuse.sh SOURCE_DIR
# Exits 77 (skipped) without reuse (Debian's reuse) or git.
set -eu
src=$1
fail() {
    echo "check-reuse: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs reuse git
[ -e "$src/.git" ] || skip "$src is not a git clone (a release tarball is checked in its clone)"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-reuse.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

copy=$tmp/tree
mkdir "$copy"
(cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
    tar -C "$copy" -xf -
git_in() { git -C "$copy" -c user.name=test -c user.email=test@invalid "$@"; }
git_in init -q
git_in add -A
git_in commit -q -m tree

"$copy/scripts/spdx-headers" "$copy" >"$tmp/first.log" 2>&1 || fail "scripts/spdx-headers fails:
$(cat "$tmp/first.log")"
removed=$(git_in diff --numstat | awk '$2 != 0 { print $3 }')
[ -z "$removed" ] || fail "scripts/spdx-headers changes more than it adds in: $removed"
git_in add -A
reuse --root "$copy" lint >"$tmp/lint.log" 2>&1 || fail "reuse lint fails after scripts/spdx-headers:
$(cat "$tmp/lint.log")"
"$copy/scripts/spdx-headers" "$copy" >"$tmp/second.log" 2>&1
{ [ ! -s "$tmp/second.log" ] && git_in diff --quiet; } || fail "a second run of scripts/spdx-headers changes:
$(cat "$tmp/second.log")"
echo "check-reuse: reuse lint passes; scripts/spdx-headers added $(grep -c . "$tmp/first.log") headers to this tree"

# One file of each kind the tree has, as the tree has it: the first tracked one
# that carries its header in its first lines (a script without extension, by
# its #! line). A kind with no file is passed over.
samples=""
for kind in '*.cpp' '*.md' '*.html' '*.css' '*.css.in' '*.map' '*.inl' '*.hpp.in' '*.ttl.in' '*.supp' \
    .clang-format 'scripts/*'; do
    [ -n "$(git_in ls-files -- "$kind")" ] || continue
    sample=$(git_in ls-files -- "$kind" | while IFS= read -r path; do
        case $kind:$path in scripts/*:*.*) continue ;; esac
        if head -n 4 "$copy/$path" | grep -q 'SPDX-[L]icense-Identifier: ISC'; then
            echo "$path"
            break
        fi
    done)
    [ -n "$sample" ] || fail "no tracked file of the kind $kind carries a header"
    samples="$samples $sample"
done
# Each without its two lines and the blank line after them, as a new file.
for path in $samples; do
    awk 'NR <= 4 && /SPDX-(FileCopyrightText|License-Identifier): / { cut = 1; next }
        cut && /^$/ { cut = 0; next } { cut = 0; print }' "$copy/$path" >"$tmp/bare"
    cat "$tmp/bare" >"$copy/$path"
done
"$copy/scripts/spdx-headers" "$copy" >"$tmp/third.log" 2>&1 || fail "scripts/spdx-headers fails on files of each kind:
$(cat "$tmp/third.log")"
for path in $samples; do
    git_in diff --quiet -- "$path" || fail "scripts/spdx-headers gives $path another header than the tree's:
$(git_in diff -- "$path" | head -n 12)"
done
echo "check-reuse: the header of each kind back as committed:$samples"
