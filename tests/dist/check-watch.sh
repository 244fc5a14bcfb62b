#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The Debian watch file (packaging/debian/watch) as a packager's uscan reads it:
# the release page it names is served on 127.0.0.1, with the watch file's own
# pattern and options and only its host changed, and uscan, run in a source tree
# with that debian/ folder, must download the newer version's source tarball,
# byte for byte the one the page links, whichever way the page links it. The
# page also links an older tarball, the binary archives and SHA256SUMS, which it
# must pass over.
#   tests/dist/check-watch.sh
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "check-watch: $*" >&2
    exit 1
}
command -v uscan >/dev/null || fail "no uscan; run 'scripts/install-deps --dist' (devscripts)"
command -v python3 >/dev/null || fail "no python3; run 'scripts/install-deps --dist'"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-watch.XXXXXX")
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

package=vorna-phaser-stereo-ext
current=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -SVersion)
current=${current%-*}
# The next release: the patch number one up.
new=${current%.*}.$((${current##*.} + 1))

# The site: the home page's folder of the watch file, and one folder per release.
site=$work/site
page_dir=$site/$(sed -n 's|^[[:space:]]*https\{0,1\}://[^/]*/\([^ ]*\) .*|\1|p' "$root/packaging/debian/watch")
[ "$page_dir" != "$site/" ] || fail "no release page URL in packaging/debian/watch"
mkdir -p "$page_dir"
# tarball PATH VERSION TEXT: a source tarball of VERSION at PATH under the site,
# holding TEXT so that each download can be told apart.
tarball() {
    mkdir -p "$work/t/$package-$2" "$(dirname "$site/$1")"
    echo "$3" >"$work/t/$package-$2/README.md"
    tar -C "$work/t" -czf "$site/$1" "$package-$2"
    rm -rf "$work/t"
}

python3 -B -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
' "$site" >"$work/port" 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do
    [ ! -s "$work/port" ] || break
    sleep 0.1
done
port=$(cat "$work/port")
[ -n "$port" ] || fail "the web server does not start: $(cat "$work/server.log")"
base=http://127.0.0.1:$port

tree=$work/$package-$current
mkdir "$tree"
cp -a "$root/packaging/debian" "$tree/debian"
sed 's|^\([[:space:]]*\)https\{0,1\}://[^/ ]*/|\1'"$base"'/|' "$root/packaging/debian/watch" >"$tree/debian/watch"
grep -q -F "$base/" "$tree/debian/watch" || fail "no https URL in packaging/debian/watch to point at $base"

# How a release page may link the tarball: the page's folder is /${page_dir#"$site/"}.
cases="absolute-path|/releases/v$new/$package-$new.tar.gz
full-url|$base/releases/v$new/$package-$new.tar.gz
relative-folder|v$new/$package-$new.tar.gz
same-folder|$package-$new.tar.gz"
checked=0
echo "$cases" | while IFS='|' read -r how link; do
    rm -rf "$site/releases" "$work/out"
    find "$page_dir" -mindepth 1 -delete
    mkdir "$work/out"
    case $link in
        http://*) path=${link#"$base"/} ;;
        /*) path=${link#/} ;;
        *) path=${page_dir#"$site/"}$link ;;
    esac
    tarball "$path" "$new" "$how"
    release_dir=$(dirname "$path")
    tarball "releases/v$current/$package-$current.tar.gz" "$current" "older"
    for arch in x86_64 aarch64 armhf; do
        tarball "$release_dir/$package-$new-linux-$arch.tar.gz" "$new" "binary $arch"
    done
    echo "sums" >"$site/$release_dir/SHA256SUMS"
    # The binary archives and sums beside the tarball, linked the same way.
    prefix=${link%"$package-$new.tar.gz"}
    cat >"$page_dir/index.html" <<EOF
<!DOCTYPE html>
<html><head><title>Vorna phaser stereo ext</title></head><body>
<h2>$new</h2><ul>
<li><a href="$prefix$package-$new-linux-x86_64.tar.gz">64-bit PCs</a></li>
<li><a href="$link">source</a></li>
<li><a href="$prefix$package-$new-linux-aarch64.tar.gz">64-bit Arm</a></li>
<li><a href="$prefix$package-$new-linux-armhf.tar.gz">32-bit Arm</a></li>
<li><a href="${prefix}SHA256SUMS">SHA256SUMS</a></li>
</ul>
<h2>$current</h2><ul><li><a href="/releases/v$current/$package-$current.tar.gz">source</a></li></ul>
</body></html>
EOF
    (cd "$tree" && env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u all_proxy \
        uscan --no-conf --destdir "$work/out") >"$work/uscan.log" 2>&1 || true
    got=$work/out/$package-$new.tar.gz
    [ -f "$got" ] || fail "uscan downloads no $package-$new.tar.gz from a page that links it as $link ($how):
$(cat "$work/uscan.log")"
    cmp -s "$got" "$site/$path" || fail "uscan downloads another file than $link ($how):
$(tar -xzOf "$got" 2>/dev/null | head -n 1)"
    [ -e "$work/out/${package}_$new.orig.tar.gz" ] || fail "uscan leaves no ${package}_$new.orig.tar.gz ($how):
$(cat "$work/uscan.log")"
    checked=$((checked + 1))
    [ "$checked" -lt "$(echo "$cases" | wc -l)" ] ||
        echo "check-watch: uscan downloads $package-$new.tar.gz through packaging/debian/watch from pages that link it in $checked ways"
done
