#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The UI module links X11 and Cairo and no other GUI library (besides the C and
# C++ runtimes), and each bundle holds the same module; the plugins' modules
# link neither X11 nor Cairo, nor anything else of a GUI, so that MOD devices
# and headless hosts carry none.
#   check-links.sh [--sanitized] UI_MODULE BUNDLE_COPY... -- DSP_MODULE...
# --sanitized: the build's sanitizers' runtimes are linked too.
set -eu
# shellcheck source=tests/support/skip.sh
. "$(dirname "$0")/../support/skip.sh"
needs readelf

fail() {
    echo "check-links: $*" >&2
    exit 1
}

needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

sanitized=no
if [ "$1" = --sanitized ]; then
    sanitized=yes
    shift
fi
ui=$1
shift
libs=$(needed "$ui")
echo "$ui links: $(echo "$libs" | tr '\n' ' ')"
for lib in $libs; do
    case $lib in
        libX11.so.* | libcairo.so.* | libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.*) ;;
        libasan.so.* | libubsan.so.*) [ "$sanitized" = yes ] || fail "the UI module links $lib" ;;
        *) fail "the UI module links $lib" ;;
    esac
done
echo "$libs" | grep -q '^libX11\.so' || fail "the UI module does not link libX11"
echo "$libs" | grep -q '^libcairo\.so' || fail "the UI module does not link libcairo"

while [ $# -gt 0 ] && [ "$1" != -- ]; do
    cmp "$ui" "$1" || fail "$1 is not the UI module as built"
    shift
done
[ "${1:-}" = -- ] || fail "usage: check-links.sh UI_MODULE BUNDLE_COPY... -- DSP_MODULE..."
shift
[ $# -gt 0 ] || fail "no DSP module given"
for module in "$@"; do
    gui=$(needed "$module" | grep -i -E 'x11|xcb|xext|cairo|gtk|gdk|glib|gobject|qt|pango|gl\b|libGL|wayland' || true)
    [ -z "$gui" ] || fail "$module links $gui"
    # Nor does it call into them through a library loaded another way.
    if nm -D --undefined-only "$module" | grep -E ' (X[A-Z][A-Za-z]+|cairo_[a-z_]+)$'; then
        fail "$module calls X11 or Cairo"
    fi
done
