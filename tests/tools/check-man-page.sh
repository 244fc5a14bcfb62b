#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# vorna-sweep's man page and --version against the tool itself: --version
# prints the project version (scripts/project-version); the man page, as man
# shows it, carries that version and every part of --help, each option with its
# arguments and its whole text, each paragraph and each example; and man finds
# nothing to warn about in it (the check lintian makes).
#   check-man-page.sh SOURCE_DIR VORNA_SWEEP MAN_PAGE
# VORNA_EMULATOR runs the tool of a cross build. Skips without man (Debian's
# man-db), through tests/support/skip.sh.
set -eu
src=$1
tool=$2
page=$3
fail() {
    echo "check-man-page: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs man
# man and troff are not ours: not under the sanitizer runtime that the
# sanitized build preloads into what a test starts (troff trips over it).
unset LD_PRELOAD ASAN_OPTIONS
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-man.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

version=$("$src/scripts/project-version")
got=$(${VORNA_EMULATOR:-} "$tool" --version) || fail "vorna-sweep --version fails"
[ "$got" = "vorna-sweep $version" ] || fail "vorna-sweep --version prints '$got', not 'vorna-sweep $version'"

${VORNA_EMULATOR:-} "$tool" --help >"$tmp/help" || fail "vorna-sweep --help fails"
# The parts of --help, one a line, their spaces squeezed: an option entry (its
# line and the lines indented under its text), a paragraph at the margin, and
# each line indented under Examples:.
awk '
function flush() { if (part != "") print part; part = "" }
NR == 1 || /^$/ { flush(); next }
/^[A-Z][A-Za-z ]*:$/ { flush(); section = $0; next }
section == "Examples:" && /^  / { flush(); part = $0; flush(); next }
/^  -/ { flush(); part = $0; next }
/^   / { part = part " " $0; next }
/^[^ ]/ { part = part " " $0; next }
END { flush() }
' "$tmp/help" | tr -s ' ' ' ' | sed 's/^ //' >"$tmp/parts"
grep -q -e '--version' "$tmp/parts" || fail "vorna-sweep --help lists no --version"

# As man shows it, in ASCII, wide enough that no line breaks or hyphenates.
LC_ALL=C MANWIDTH=4000 man -l "$page" >"$tmp/shown" 2>"$tmp/man.log" || fail "man cannot show $page:
$(cat "$tmp/man.log")"
tail -n 1 "$tmp/shown" | grep -q -F "vorna-sweep $version" || fail "the man page's footer does not carry version $version:
$(tail -n 1 "$tmp/shown")"
shown=$(tr -s ' \n' '  ' <"$tmp/shown")
while read -r part; do
    case $shown in
        *"$part"*) ;;
        *) fail "the man page lacks this part of --help: $part" ;;
    esac
done <"$tmp/parts"
# The warnings lintian reports as manpage-has-errors-from-man.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$tmp/warnings"
[ ! -s "$tmp/warnings" ] || fail "man warns about $page:
$(cat "$tmp/warnings")"
echo "check-man-page: vorna-sweep $version; the man page holds all $(wc -l <"$tmp/parts") parts of --help"
