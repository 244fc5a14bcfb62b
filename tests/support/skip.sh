# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh
# Sourced by the tests written in sh: a test whose tool is absent, or that
# cannot run here, skips (exit 77, ctest's SKIP_RETURN_CODE) with one line
# saying why and naming the Debian package. make test installs every tool
# first (scripts/install-deps), so that nothing skips there; with
# VORNA_NO_SKIP set, as CI sets it, such a skip fails instead, so that a run
# never passes on tests that did not run. (The skips a build decides when it is
# configured, under emulation or in the sanitized build, are by design and
# stay skips.)
#   skip REASON             skips, or fails under VORNA_NO_SKIP
#   needs PROGRAM...        skips without any of them, naming its package
#   needs_python MODULE...  sets python to a python3 that imports them all, or
#                           skips naming the package of the one it lacks

skip() {
    if [ -n "${VORNA_NO_SKIP:-}" ]; then
        echo "FAIL: would skip, and VORNA_NO_SKIP is set: $*" >&2
        exit 1
    fi
    echo "skipped: $*"
    exit 77
}

# The Debian package of each program the tests run, where its name is not the
# program's.
package_of() {
    case $1 in
        jack*) echo jackd2 ;;
        jalv.gtk3) echo jalv ;;
        Xvfb) echo xvfb ;;
        ardour7-lua) echo ardour ;;
        sord_validate) echo sordi ;;
        lv2_validate) echo lv2-dev ;;
        appstreamcli) echo appstream ;;
        aarch64-linux-gnu-g++) echo g++-aarch64-linux-gnu ;;
        qemu-aarch64) echo qemu-user ;;
        nm) echo binutils ;;
        setsid) echo util-linux ;;
        man) echo man-db ;;
        *) echo "$1" ;;
    esac
}

needs() {
    for program in "$@"; do
        command -v "$program" >/dev/null 2>&1 ||
            skip "$program is missing (Debian package $(package_of "$program"); scripts/install-deps installs it, as make test does)"
    done
}

# The Debian package of each Python module the tests import.
python_package_of() {
    case $1 in
        PIL) echo python3-pil ;;
        *) echo "python3-$1" ;;
    esac
}

# Debian installs a module for its own python3, /usr/bin/python3, which a
# python3 earlier on PATH (pyenv's, a venv's) does not see: that one is tried
# first, then Debian's.
needs_python() {
    needs python3
    for python in python3 /usr/bin/python3; do
        lacks=""
        for module in "$@"; do
            "$python" -c "import $module" >/dev/null 2>&1 || { lacks=$module; break; }
        done
        [ -n "$lacks" ] || return 0
    done
    skip "python3's module $lacks is missing (Debian package $(python_package_of "$lacks"); scripts/install-deps installs it, as make test does)"
}
