# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh
# What scripts/install-bundles and scripts/install-tools share; sourced. Both
# copy what the build's install rules install, run into a staging folder of
# their own, so that the list of files lives in the CMake files alone.
#   install_stage BUILD   runs BUILD's install rules (cmake --install) into
#                         $stage/root, a folder removed when the script exits;
#                         the caller's fail stops it when BUILD is not a
#                         configured build folder or the install fails
install_stage() {
    [ -f "$1/cmake_install.cmake" ] || fail "$1 is not a configured build folder; run 'make' first"
    stage=$(mktemp -d "${TMPDIR:-/tmp}/vorna-install.XXXXXX")
    trap 'rm -rf "$stage"' EXIT INT TERM
    # cmake --install writes its manifest into the build folder. One left there by
    # an install as root would stop a later one as the folder's owner, and one
    # written now as root would stop the owner's next one: keep it the folder's.
    manifest=$1/install_manifest.txt
    [ ! -e "$manifest" ] || [ -w "$manifest" ] || rm -f "$manifest" 2>/dev/null || true
    DESTDIR=$stage/root cmake --install "$1" --prefix / >"$stage/log" 2>&1 || {
        cat "$stage/log" >&2
        fail "cmake --install failed for $1 (is it built?)"
    }
    [ ! -e "$manifest" ] || chown --reference="$1" "$manifest" 2>/dev/null || true
}
