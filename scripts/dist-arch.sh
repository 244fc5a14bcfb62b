# shellcheck shell=sh disable=SC2034
# What scripts/dist-bundles and its test know about each processor; sourced.
# dist_arch ARCH sets, for the archive name ARCH:
#   dist_triplet          Debian's GNU triplet (compiler prefix, multiarch folders)
#   dist_native           1 when this machine builds and runs it without help
#   dist_qemu             the qemu-user program that runs it elsewhere
#   dist_cpu              the processor qemu emulates: the oldest the archive is for
#   dist_machine          the Machine line readelf -h gives for its modules
#   dist_allowed_needed   the libraries its module may need: C library, libm, loader
#   dist_glibc_max        the newest glibc its module may ask for, as the README states
dist_arch() {
    case $1 in
        x86_64)
            dist_triplet=x86_64-linux-gnu dist_qemu=qemu-x86_64 dist_cpu=Nehalem
            dist_machine="Advanced Micro Devices X86-64" dist_loader=ld-linux-x86-64.so.2
            dist_glibc_max=2.35 ;;
        aarch64)
            dist_triplet=aarch64-linux-gnu dist_qemu=qemu-aarch64 dist_cpu=cortex-a53
            dist_machine=AArch64 dist_loader=ld-linux-aarch64.so.1
            dist_glibc_max=2.35 ;;
        armhf)
            dist_triplet=arm-linux-gnueabihf dist_qemu=qemu-arm dist_cpu=cortex-a7
            dist_machine=ARM dist_loader=ld-linux-armhf.so.3
            dist_glibc_max=2.34 ;;
        *) return 1 ;;
    esac
    dist_allowed_needed="libc.so.6 libm.so.6 $dist_loader"
    if [ "$(g++ -dumpmachine 2>/dev/null)" = "$dist_triplet" ]; then dist_native=1; else dist_native=0; fi
}

# The shared libraries a module needs, one per line.
dist_needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

# The newest glibc symbol version a module asks for, such as 2.34.
dist_glibc() {
    readelf -V -W "$1" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -u -V | tail -n 1
}
