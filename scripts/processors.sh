# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh disable=SC2034
# The table of processors, cmake/processors.txt, for the scripts; sourced by a
# script that has set root to the source tree. Plain sh and its built-ins, since
# scripts/install-deps reads it before anything is installed.
#   processor NAME    for the processor of that name or Debian name, sets the
#                     table's columns: proc_name proc_debian proc_triplet
#                     proc_qemu proc_cpu proc_loader proc_machine; fails for a
#                     processor the table does not hold
#   processor_names   every processor's name, on one line, in the table's order
processor() {
    while read -r proc_name proc_debian proc_triplet proc_qemu proc_cpu proc_loader proc_machine; do
        case $proc_name in "" | "#"*) continue ;; esac
        if [ "$1" = "$proc_name" ] || [ "$1" = "$proc_debian" ]; then
            return 0
        fi
    done <"${root:?}/cmake/processors.txt"
    return 1
}

processor_names() {
    proc_names=""
    while read -r proc_name proc_rest; do
        case $proc_name in "" | "#"*) continue ;; esac
        proc_names="$proc_names $proc_name"
    done <"${root:?}/cmake/processors.txt"
    echo "${proc_names# }"
}
