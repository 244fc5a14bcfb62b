# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh
# doc_block FILE HEADING N: the N-th block of indented lines (a shell recipe) in
# the section "## HEADING" of a Markdown page, without its indent. The recipe
# tests run what the page prints, so a page and its test cannot drift apart.
doc_block() {
    awk -v heading="## $2" -v want="$3" '
        /^## / { inside = ($0 == heading) }
        inside && /^    / { if (!inblock) { n++; inblock = 1 } if (n == want) print substr($0, 5); next }
        { inblock = 0 }
    ' "$1"
}
