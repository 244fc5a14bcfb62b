#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Builds the example Debian packaging (packaging/debian/) as a packager would,
# from the release's source tarball (scripts/dist-source of HEAD), in a clean
# Debian 12 root with the Build-Depends of its control file installed there by
# apt. The build's compile lines carry the hardening flags once each; lintian
# finds no error and no warning but the ones an initial upload cannot avoid;
# installed in the root, every plugin and preset of the package's bundles is
# what lilv finds there. Then it cross-builds the package for arm64 there.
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
# Information tags that still fail the test: what a packager needs to follow
# releases.
failing_info_tags="debian-watch-file-is-missing"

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
in_root "lintian --fail-on none --display-level '>=info' $changes" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian does not run"
}
unexpected=$(grep -E '^[EWI]: ' "$work/lintian.log" | while read -r line; do
    # "W: PACKAGE: TAG ..." or "W: PACKAGE source: TAG ...".
    tag=$(echo "$line" | sed 's/^[EWI]: [^:]*: //' | awk '{ print $1 }')
    case ${line%%:*} in
        I) case " $failing_info_tags " in *" $tag "*) echo "$line" ;; esac ;;
        *) case " $allowed_tags " in *" $tag "*) ;; *) echo "$line" ;; esac ;;
    esac
done)
[ -z "$unexpected" ] || fail "lintian says:
$unexpected"
echo "check-debian: lintian: $(grep -c -E '^[EW]: ' "$work/lintian.log") expected tags ($allowed_tags)"

deb=/build/vorna-phaser-stereo-ext_${deb_version}_$arch.deb
in_root "apt-get install -y -q --no-install-recommends $deb lilv-utils sordi" >"$work/install.log" 2>&1 || {
    keep_debs
    tail -n 30 "$work/install.log" >&2
    fail "the package does not install"
}
keep_debs
# Every plugin and preset the package's Turtle files declare, with each preset's
# plugin and label, from the files themselves (sordi writes them as N-Triples).
in_root "dpkg -L vorna-phaser-stereo-ext | grep '\.ttl\$' | while read -r f; do sordi -i turtle -o ntriples \"\$f\" || exit 1; done" \
    >"$work/triples" || fail "sordi cannot read the package's Turtle files"
type='<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>'
plugins=$(awk -v t="$type" '$2 == t && $3 == "<http://lv2plug.in/ns/lv2core#Plugin>" { print $1 }' "$work/triples" |
    tr -d '<>' | sort -u)
[ -n "$plugins" ] || fail "the package's Turtle declares no plugin"
found=$(in_root "lv2ls" | sort -u)
for plugin in $plugins; do
    echo "$found" | grep -q -x -F "$plugin" || fail "lilv in the root does not find $plugin; it finds:
$found"
done
presets=$(awk -v t="$type" '$2 == t && $3 == "<http://lv2plug.in/ns/ext/presets#Preset>" { print $1 }' "$work/triples" | sort -u)
for preset in $presets; do
    plugin=$(awk -v s="$preset" '$1 == s && $2 == "<http://lv2plug.in/ns/lv2core#appliesTo>" { print $3; exit }' "$work/triples" | tr -d '<>')
    label=$(grep -F "$preset <http://www.w3.org/2000/01/rdf-schema#label> " "$work/triples" | head -n 1 |
        sed 's/^[^"]*"\(.*\)"[^"]*$/\1/')
    [ -n "$plugin" ] || fail "preset $preset applies to no plugin"
    in_root "lv2info '$plugin'" | sed -n '/^\tPresets:/,/^\t[A-Z]/p' | grep -q -F "${label:-$preset}" ||
        fail "lilv in the root does not find preset ${label:-$preset} ($preset) of $plugin"
done
echo "check-debian: $(basename "$deb") installs; lilv finds its $(echo "$plugins" | wc -l) plugins and $(echo "$presets" | grep -c .) presets"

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
for so in "$work/arm64"/usr/lib/lv2/*/*.so; do
    readelf -h "$so" | grep -q 'Machine: *AArch64' || fail "${so#"$work/arm64"} of the arm64 package is not for AArch64"
done
(cd "$work/native" && find . -name '*.ttl' | sort) >"$work/native.ttl"
[ -s "$work/native.ttl" ] || fail "the package holds no Turtle file"
while read -r ttl; do
    cmp "$work/native/$ttl" "$work/arm64/$ttl" || fail "the arm64 package's $ttl differs from the native one's"
done <"$work/native.ttl"
echo "check-debian: $(basename "$cross_deb") builds, with the native package's Turtle files"
