# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh disable=SC2034
# What scripts/dist-bundles and its test know about each processor; sourced by
# a script that has set root to the source tree. The processors themselves are
# the table's (cmake/processors.txt, read by scripts/processors.sh).
# dist_arch ARCH sets, for the processor ARCH (its name, which the archive
# carries, or Debian's):
#   dist_name             its name: the archive's, and build-dist/NAME's
#   dist_triplet          Debian's GNU triplet (compiler prefix, multiarch folders)
#   dist_debian_arch      Debian's name for the architecture
#   dist_interp           the path of glibc's dynamic loader on it
#   dist_native           1 when this machine builds and runs it without help
#   dist_qemu             the qemu-user program that runs it elsewhere
#   dist_cpu              the processor qemu emulates: the oldest the archive is for
#   dist_machine          the Machine line readelf -h gives for its modules
#   dist_allowed_needed   the libraries its DSP modules may need: C library, libm,
#                         loader and libgcc_s (the system's exception unwinder)
#   dist_ui_needed        what the UI module (vorna-ui.so) may need beyond them: Xlib
#                         and Cairo (Debian's libx11-6 and libcairo2), which the
#                         README names; hosts without them still run the plugins
#   dist_glibc_max        the newest glibc its module may ask for, as the README states
#   dist_gcc_max          the newest libgcc_s symbol version it may ask for
# shellcheck source=scripts/processors.sh
. "${root:?}/scripts/processors.sh"
dist_arch() {
    processor "$1" || return 1
    dist_name=$proc_name dist_triplet=$proc_triplet dist_debian_arch=$proc_debian
    dist_interp=$proc_loader dist_qemu=$proc_qemu dist_cpu=$proc_cpu dist_machine=$proc_machine
    # glibc 2.17 for every processor: the first glibc for aarch64 (2012), older
    # than the C library of every system the archives are for (MOD's 2.27, Ubuntu
    # 18.04, Debian 10). Likewise GCC 4.8's libgcc_s, the first GCC for aarch64.
    dist_glibc_max=2.17 dist_gcc_max=4.8.0
    dist_allowed_needed="libc.so.6 libm.so.6 libgcc_s.so.1 ${dist_interp##*/}"
    dist_ui_needed="libX11.so.6 libcairo.so.2"
    if [ "$(g++ -dumpmachine 2>/dev/null)" = "$dist_triplet" ]; then dist_native=1; else dist_native=0; fi
}

# The libraries module $1 (a file name) may need: the DSP modules the C
# library's alone, the UI module Xlib and Cairo too.
dist_module_allowed() {
    case ${1##*/} in
        vorna-ui.so) echo "$dist_allowed_needed $dist_ui_needed" ;;
        *) echo "$dist_allowed_needed" ;;
    esac
}

# The shared libraries a module needs, one per line.
dist_needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

# The newest symbol version of a library a module asks for, such as 2.17: of
# glibc (GLIBC, the default) or of libgcc_s (GCC); empty when it asks for none.
dist_glibc() {
    readelf -V -W "$1" | grep -o "${2:-GLIBC}_[0-9][0-9.]*" | sed "s/^${2:-GLIBC}_//" | sort -u -V | tail -n 1
}

# The symbols a module asks for in a newer version of library $2 (GLIBC or GCC)
# than $3, one "symbol@version" a line.
dist_newer_symbols() {
    readelf -W --dyn-syms "$1" | awk -v lib="$2" -v max="$3" '
        $7 == "UND" && split($8, part, "@+") == 2 && index(part[2], lib "_") == 1 {
            print part[1] "@" part[2], substr(part[2], length(lib) + 2), max
        }' | while read -r symbol version limit; do
        dist_version_le "$version" "$limit" || echo "$symbol"
    done | sort -u
}

# Whether version $1 is $2 or older.
dist_version_le() {
    [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$2" ]
}

# dist_extras STAGE VERSION ARCH: what an archive holds beside the install
# rules' bundles, for users without the source tree: the licence in each
# bundle folder (ISC asks for it in every copy), and in the phaser's the README
# and the Ardour action script. Hosts read only the files a manifest names.
# shellcheck disable=SC2154 # root: the caller's source tree
dist_extras() {
    for bundle in "$1"/*.lv2; do
        cp "$root/LICENSE" "$bundle/LICENSE"
    done
    sed -e "s/@VERSION@/$2/g" -e "s/@ARCH@/$3/g" "$root/packaging/dist-README.txt.in" \
        >"$1/vorna-phaser-stereo-ext.lv2/README.txt"
    cp "$root/ardour/vorna_phaser_tempo_sweep.lua" "$1/vorna-phaser-stereo-ext.lv2/"
}
