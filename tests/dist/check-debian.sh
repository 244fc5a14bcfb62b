#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Builds the example Debian packaging (packaging/debian/) as a packager would,
# from the release's source tarball (scripts/dist-source of HEAD), in a clean
# Debian 12 root with the Build-Depends of its control file installed there by
# apt. The build's compile lines carry the hardening flags once each; lintian
# finds no error and no warning but the ones an initial upload cannot avoid, and
# the package's overrides hold; the package holds vorna-sweep and its man page,
# and the UI module in each bundle with a UI, and its Depends (from
# ${shlibs:Depends}) name the libraries that module links, libx11-6 and libcairo2;
# its autopkgtest passes, run by autopkgtest in the root: lilv finds every
# plugin and preset of the package's bundles, and the package's description
# names each plugin. Then it cross-builds the package
# for arm64 there.
#   tests/dist/check-debian.sh
#   VORNA_ROOTS     the cache of roots (default ${XDG_CACHE_HOME:-~/.cache}/vorna/roots)
#   VORNA_MIRROR    a Debian mirror to use instead of the apt sources' one
#   JOBS            parallel jobs of the package build (default 4)
#
# The root is debootstrap's minbase, then build-essential and lintian, built
# once and kept in the cache (about 730 MB, and 240 MB of packages); each run works in a copy of it, so
# every build starts clean. The packages apt downloads into the copy are kept
# beside the root for the next run. chroot needs root: as anyone else it skips,
# saying so.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/dist/apt-mirror.sh"
suite=bookworm
include=build-essential,lintian
recipe="$suite minbase +$include"
cache=${VORNA_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/vorna/roots}
jobs=${JOBS:-4}
# What lintian may say about an initial upload of a package that is not in
# Debian: there is no ITP bug for its changelog to close.
allowed_tags="initial-upload-closes-no-bugs"
# Information and pedantic tags that still fail the test: what a packager needs
# to follow releases, the tags that the MOD pedals' files in /usr/lib/lv2 meet
# unless the package's overrides hold, and overrides that no longer match.
failing_info_tags="debian-watch-file-is-missing unused-override"
failing_info_tags="$failing_info_tags package-contains-documentation-outside-usr-share-doc image-file-in-usr-lib"

fail() {
    echo "check-debian: $*" >&2
    exit 1
}

if [ "$(id -u)" -ne 0 ]; then
    echo "check-debian: skipped: the package builds in a chroot, which needs root"
    exit 0
fi
command -v debootstrap >/dev/null || fail "no debootstrap; run 'scripts/install-deps --dist'"
arch=$(dpkg --print-architecture)
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
base=$cache/$suite-$arch-build
debs=$cache/$suite-$arch-debs
mkdir -p "$debs"
(
    flock 9
    [ "$(cat "$base/.vorna-root" 2>/dev/null)" != "$recipe" ] || exit 0
    mirror=${VORNA_MIRROR:-$(apt_mirror || true)}
    [ -n "$mirror" ] || fail "no Debian mirror in the apt sources; set VORNA_MIRROR"
    echo "check-debian: building the $suite root in $base from $mirror" >&2
    rm -rf "$base" "$base.new"
    debootstrap --variant=minbase "$suite" "$base.new" "$mirror" >"$base.log" 2>&1 || {
        tail -n 20 "$base.log" >&2
        fail "debootstrap failed; its log is $base.log"
    }
    # By apt in the root: debootstrap's --include does not follow virtual
    # packages, which lintian's Perl modules depend on.
    chroot "$base.new" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive sh -c \
        "apt-get update -q && apt-get install -y -q --no-install-recommends $(echo "$include" | tr , ' ')" \
        >>"$base.log" 2>&1 || {
        tail -n 20 "$base.log" >&2
        fail "$include do not install in the root; its log is $base.log"
    }
    find "$base.new/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec mv {} "$debs/" \;
    echo "$recipe" >"$base.new/.vorna-root"
    mv "$base.new" "$base"
) 9>"$base.lock"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/vorna-debian.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cp -a "$base" "$work/root"
sysroot=$work/root
in_root() {
    chroot "$sysroot" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive sh -c "$1"
}
# keep_debs: what apt downloaded, for the next run.
keep_debs() {
    find "$sysroot/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n {} "$debs/" \;
}
find "$debs" -maxdepth 1 -name '*.deb' -exec cp {} "$sysroot/var/cache/apt/archives/" \;

tarball=$("$root/scripts/dist-source" "$work")
name=$(basename "$tarball" .tar.gz)
version=${name##*-}
src=/build/$name
mkdir "$sysroot/build"
cp "$tarball" "$sysroot/build/vorna-phaser-stereo-ext_$version.orig.tar.gz"
tar -C "$sysroot/build" -xzf "$tarball"
cp -a "$sysroot$src/packaging/debian" "$sysroot$src/debian"
deb_version=$(in_root "dpkg-parsechangelog -l $src/debian/changelog -SVersion")
[ "${deb_version%-*}" = "$version" ] ||
    fail "packaging/debian/changelog is at $deb_version, the project at $version"

echo "check-debian: Build-Depends of $name in a clean $suite root"
in_root "apt-get update -q && cd $src && apt-get build-dep -y -q --no-install-recommends ./" \
    >"$work/build-dep.log" 2>&1 || {
    keep_debs
    tail -n 30 "$work/build-dep.log" >&2
    fail "the Build-Depends do not install"
}
keep_debs
echo "check-debian: dpkg-buildpackage"
in_root "cd $src && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc" >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    fail "dpkg-buildpackage fails"
}
# The hardening flags once on each compile line (dh folds CPPFLAGS in itself).
for flag in -D_FORTIFY_SOURCE=2 -Wdate-time; do
    twice=$(grep -e " $flag .* $flag " "$work/build.log" | head -n 1) || true
    [ -z "$twice" ] || fail "$flag twice on: $twice"
done
grep -q -e "-D_FORTIFY_SOURCE=2" "$work/build.log" || fail "no compile line of the build carries -D_FORTIFY_SOURCE=2"

changes=/build/vorna-phaser-stereo-ext_${deb_version}_$arch.changes
# Every tag counts here, so lintian itself fails only when it cannot run.
in_root "lintian --fail-on none --display-level '>=pedantic' $changes" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian does not run"
}
unexpected=$(grep -E '^[EWIP]: ' "$work/lintian.log" | while read -r line; do
    # "W: PACKAGE: TAG ..." or "W: PACKAGE source: TAG ...".
    tag=$(echo "$line" | sed 's/^[EWIP]: [^:]*: //' | awk '{ print $1 }')
    case ${line%%:*} in
        I | P) case " $failing_info_tags " in *" $tag "*) echo "$line" ;; esac ;;
        *) case " $allowed_tags " in *" $tag "*) ;; *) echo "$line" ;; esac ;;
    esac
done)
[ -z "$unexpected" ] || fail "lintian says:
$unexpected"
echo "check-debian: lintian: $(grep -c -E '^[EW]: ' "$work/lintian.log") expected tags ($allowed_tags)"

deb=/build/vorna-phaser-stereo-ext_${deb_version}_$arch.deb
# vorna-sweep and its man page are in the package, and it is this version.
contents=$(dpkg-deb -c "$sysroot$deb")
for file in ./usr/bin/vorna-sweep ./usr/share/man/man1/vorna-sweep.1.gz \
    ./usr/lib/lv2/vorna-phaser.lv2/vorna-ui.so ./usr/lib/lv2/vorna-sweep.lv2/vorna-ui.so \
    ./usr/lib/lv2/vorna-phaser-stereo-ext-ui.lv2/vorna-ui.so; do
    echo "$contents" | grep -q " $file\$" || fail "the package holds no ${file#.}"
done
# The UI module's libraries among the Depends, which dpkg-shlibdeps reads from
# the modules' NEEDED entries; the DSP modules need neither.
depends=$(dpkg-deb -f "$sysroot$deb" Depends)
for package in libx11-6 libcairo2; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|\$\)" ||
        fail "the package's Depends do not name $package: $depends"
done
mkdir "$work/unpacked"
dpkg-deb -x "$sysroot$deb" "$work/unpacked"
for so in "$work/unpacked"/usr/lib/lv2/*/*.so; do
    case ${so##*/} in vorna-ui.so) continue ;; esac
    ! readelf -d "$so" | grep -E 'NEEDED.*\[lib(X11|xcb|cairo)' ||
        fail "${so#"$work/unpacked"} of the package links X11 or Cairo"
done

# The package's autopkgtest (debian/tests/control), run by autopkgtest on this
# root as its testbed (null virtualisation), with the package built above: it
# installs the package and the test's Depends, and runs debian/tests/lilv, which
# has lilv find every plugin and preset that the package's Turtle files declare
# and wants each plugin named in the package's description.
in_root "apt-get install -y -q --no-install-recommends autopkgtest" >"$work/autopkgtest-install.log" 2>&1 || {
    keep_debs
    tail -n 30 "$work/autopkgtest-install.log" >&2
    fail "autopkgtest does not install"
}
# It exits 8 where every test that passed is superficial, as this one is.
status=0
in_root "cd /build && autopkgtest --output-dir /build/autopkgtest --no-built-binaries $deb $src -- null" \
    >"$work/autopkgtest.log" 2>&1 || status=$?
keep_debs
summary=$(cat "$sysroot/build/autopkgtest/summary" 2>/dev/null || true)
case $status in 0 | 8) ;; *) summary="" ;; esac
if ! echo "$summary" | grep -q '^lilv  *PASS' || echo "$summary" | grep -v -q '  *PASS'; then
    tail -n 40 "$work/autopkgtest.log" >&2
    # What the test said, which autopkgtest's own output can bury under apt's.
    cat "$sysroot"/build/autopkgtest/*-stderr >&2 2>/dev/null || true
    fail "the package's autopkgtest fails (autopkgtest exits $status)"
fi
version_line=$(in_root "vorna-sweep --version") || fail "the installed vorna-sweep does not run"
[ "$version_line" = "vorna-sweep $version" ] || fail "the installed vorna-sweep --version says '$version_line', not 'vorna-sweep $version'"
echo "check-debian: $(basename "$deb") depends on libx11-6 and libcairo2 for its UI module"
echo "check-debian: $(basename "$deb") installs; its autopkgtest: $(grep -m 1 '^lilv: ' "$work/autopkgtest.log" || echo lilv PASS)"

# The same source built for 64-bit Arm, as a packager cross-builds it: the cross
# compiler, qemu-user (for vorna-ttlgen), the arm64 Build-Depends in the root and
# the target's C and C++ libraries, which sbuild adds for build-essential and
# dpkg-shlibdeps reads.
# Its Turtle files must be the native package's.
[ "$arch" = amd64 ] || exit 0
echo "check-debian: dpkg-buildpackage -aarm64"
in_root "dpkg --add-architecture arm64 && apt-get update -q &&
    apt-get install -y -q --no-install-recommends crossbuild-essential-arm64 qemu-user \
        libc6-dev:arm64 libstdc++-12-dev:arm64 &&
    cd $src && apt-get build-dep -y -q --no-install-recommends -a arm64 ./" >"$work/cross-dep.log" 2>&1 || {
    keep_debs
    tail -n 30 "$work/cross-dep.log" >&2
    fail "the arm64 Build-Depends do not install"
}
keep_debs
in_root "cd $src && rm -rf obj-* && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -aarm64 -b -us -uc" \
    >"$work/cross.log" 2>&1 || {
    tail -n 40 "$work/cross.log" >&2
    fail "dpkg-buildpackage -aarm64 fails"
}
cross_deb=$sysroot/build/vorna-phaser-stereo-ext_${deb_version}_arm64.deb
mkdir "$work/native" "$work/arm64"
dpkg-deb -x "$sysroot$deb" "$work/native"
dpkg-deb -x "$cross_deb" "$work/arm64"
for so in "$work/arm64"/usr/lib/lv2/*/*.so "$work/arm64/usr/bin/vorna-sweep"; do
    readelf -h "$so" | grep -q 'Machine: *AArch64' || fail "${so#"$work/arm64"} of the arm64 package is not for AArch64"
done
# The Turtle files and the man page, written on the build machine, are the same.
(cd "$work/native" && find . -name '*.ttl' -o -name '*.1.gz' | sort) >"$work/native.ttl"
grep -q '\.ttl$' "$work/native.ttl" || fail "the package holds no Turtle file"
while read -r ttl; do
    cmp "$work/native/$ttl" "$work/arm64/$ttl" || fail "the arm64 package's $ttl differs from the native one's"
done <"$work/native.ttl"
echo "check-debian: $(basename "$cross_deb") builds, with the native package's Turtle files and man page"
