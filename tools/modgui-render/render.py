#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Draws the MOD pedals of a build's GUI bundles as mod-ui shows them, and makes
their screenshots and thumbnails as MOD's SDK does: the pedal and its jacks cut
from a transparent page, and the same picture shrunk to fit 256 x 64.

    render.py --data-tool EXE --build BUILD --out OUT [--no-browser] [--update SOURCE]

For each plugin that has a modgui:gui in the build's bundles, OUT/<name>/ gets
data.json (what vorna-modgui-data read through lilv), icon.html and pedal.html
(the template rendered with mustache.js by render-icon.js, and the page around
it, under mod-ui's rules that reach into a pedal); without --no-browser also
dom.html (the page as headless Chromium built it, with the layout its script
measured) and the screenshot and thumbnail under the names the GUI's Turtle
gives them. A pedal with lists also gets states.html and states.json (the
pedal once per choice), drawn into states.png and states-dom.html.
A local server on 127.0.0.1 serves the page and each GUI's resources folder at
/resources/, chosen by the ?uri= that mod-ui adds, so the pedal loads its
pictures by the same addresses as in mod-ui; a request for a file the bundle
lacks fails the render. --update copies the screenshots and thumbnails into
the GUI bundles' sources under SOURCE/modgui/, where the README shows them too.
OUT/done lists the pedals once all are drawn.

Exits 77 (a skip), naming the package, when Pillow (for the pictures), node,
mustache.js or Chromium is missing; fails instead when VORNA_NO_SKIP is set."""
import argparse
import json
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
# Room for the widest and tallest pedal with its jacks (Vorna phaser's, 560 x 540 px,
# at 100, 20 with its jacks 88 px to the left and 87 to the right); the screenshot
# is cut to them.
WINDOW = (820, 760)
THUMBNAIL = (256, 64)
NODE_PATHS = ["/usr/share/nodejs", "/usr/lib/nodejs"]


def fail(message, status=1):
    print("render: " + message, file=sys.stderr)
    sys.exit(status)


def skip(missing, package):
    # As tests/support/skip.sh: one line naming the package, and a failure
    # instead under VORNA_NO_SKIP, which CI sets.
    if os.environ.get("VORNA_NO_SKIP"):
        fail("would skip, and VORNA_NO_SKIP is set: " + missing + " is missing (Debian package " + package + ")")
    print("skipped: " + missing + " is missing (Debian package " + package
          + "; scripts/install-deps --modgui installs it, as make test does)")
    sys.exit(77)


def clean_env(**extra):
    # The sanitized build preloads its runtime into everything a test starts;
    # node and Chromium are not ours and must start without it.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    env.update(extra)
    return env


def need_pillow():
    """Pillow's Image. Debian installs it for its own python3 (python3-pil),
    which a python3 earlier on PATH (pyenv's, a venv's) does not see: this
    script then runs again in Debian's."""
    try:
        from PIL import Image
        return Image
    except ImportError:
        pass
    debian = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(debian) and os.path.isfile(debian) and \
            subprocess.run([debian, "-c", "import PIL.Image"], capture_output=True).returncode == 0:
        flags = ["-B"] if sys.flags.dont_write_bytecode else []
        os.execv(debian, [debian] + flags + [os.path.abspath(__file__)] + sys.argv[1:])
    skip("python3's module PIL", "python3-pil")


def find_node():
    node = shutil.which("node") or shutil.which("nodejs")
    if node is None:
        skip("node", "nodejs")
    node_path = ":".join(NODE_PATHS + [p for p in os.environ.get("NODE_PATH", "").split(":") if p])
    probe = subprocess.run([node, "-e", "require.resolve('mustache')"], env=clean_env(NODE_PATH=node_path),
                           capture_output=True)
    if probe.returncode != 0:
        skip("mustache.js", "node-mustache")
    return node, node_path


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    skip("Chromium", "chromium")


def run(command, what, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.stderr.write(result.stdout + result.stderr)
        fail("%s failed (exit %d)" % (what, result.returncode))
    return result.stdout


class Server(http.server.ThreadingHTTPServer):
    """The pages by path, each GUI's resources by the ?uri= of the request."""

    def __init__(self, pages, resources):
        self.pages, self.resources, self.missing = pages, resources, []
        super().__init__(("127.0.0.1", 0), Handler)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = urllib.parse.unquote(url.path)
        file = self.server.pages.get(path)
        if file is None and path.startswith("/resources/"):
            folder = self.server.resources.get(query.get("uri", [""])[0])
            name = path[len("/resources/"):]
            if folder is not None and "/../" not in "/" + name + "/":
                file = os.path.join(folder, name)
        if file is None or not os.path.isfile(file):
            self.server.missing.append(self.path)
            self.send_error(404)
            return
        body = open(file, "rb").read()
        kind = {".html": "text/html", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png"}
        self.send_response(200)
        self.send_header("Content-Type", kind.get(os.path.splitext(file)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def shoot(chromium, url, screenshot, profile, window=WINDOW):
    """The page drawn by headless Chromium on a transparent background; returns its DOM."""
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--hide-scrollbars", "--force-device-scale-factor=1",
               "--default-background-color=00000000", "--window-size=%d,%d" % window,
               # Time enough for the pictures and the start-up script, without waiting for it.
               "--virtual-time-budget=10000", "--screenshot=" + screenshot, "--dump-dom", url]
    # Chromium will not start as root with its sandbox. Anyone else keeps it:
    # the user-namespace one, or where namespaces are refused (a chroot, a
    # container) the setuid helper of chromium-sandbox.
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    env = clean_env(HOME=profile, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
    result = subprocess.run(command, capture_output=True, text=True, env=env, timeout=120,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0 or not os.path.isfile(screenshot):
        sys.stderr.write(result.stdout + result.stderr)
        if "No usable sandbox" in result.stderr:
            fail("Chromium has no sandbox it can use here: user namespaces are refused and the setuid "
                 "one is missing (scripts/install-deps --modgui installs chromium-sandbox)")
        fail("Chromium failed (exit %d) for %s" % (result.returncode, url))
    return result.stdout


def screenshot_and_thumbnail(image, page):
    """The page's pixels that are not fully transparent, in the smallest box
    that holds them, and the same averaged down to fit THUMBNAIL, its aspect
    kept (Pillow averages RGBA in premultiplied alpha, so transparent pixels
    lend no colour)."""
    with image.open(page) as drawn:
        drawn = drawn.convert("RGBA")
    box = drawn.getchannel("A").getbbox()
    if box is None:
        fail(page + " is empty")
    picture = drawn.crop(box)
    scale = min(THUMBNAIL[0] / picture.width, THUMBNAIL[1] / picture.height, 1.0)
    size = (max(1, round(picture.width * scale)), max(1, round(picture.height * scale)))
    return picture, picture.resize(size, image.Resampling.BOX)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data-tool", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--no-browser", action="store_true")
    parser.add_argument("--update")
    args = parser.parse_args()

    image = None if args.no_browser else need_pillow()
    build, out = os.path.abspath(args.build), os.path.abspath(args.out)
    # Nothing of an earlier render may pass for this one's.
    shutil.rmtree(out, ignore_errors=True)
    node, node_path = find_node()
    chromium = None if args.no_browser else find_chromium()
    os.makedirs(out)

    with tempfile.TemporaryDirectory(prefix="vorna-modgui.") as tmp:
        # The build's bundles alone, as hosts find them.
        lv2 = os.path.join(tmp, "lv2")
        os.mkdir(lv2)
        for name in sorted(os.listdir(build)):
            if name.endswith(".lv2") and os.path.isdir(os.path.join(build, name)):
                os.symlink(os.path.join(build, name), os.path.join(lv2, name))
        env = dict(os.environ, LV2_PATH=lv2)
        uris = run([args.data_tool, "--list"], "vorna-modgui-data", env=env).split()
        if not uris:
            fail("no plugin in %s has a modgui:gui" % build)

        pedals = []
        for uri in uris:
            name = uri.rstrip("/").rsplit("/", 1)[-1]
            folder = os.path.join(out, name)
            os.makedirs(folder)
            data_file = os.path.join(folder, "data.json")
            data = json.loads(run([args.data_tool, uri], "vorna-modgui-data", env=env))
            # The GUI's files by their place in the build's bundles, which LV2_PATH
            # names by links that go with this render.
            for key in ("resourcesDirectory", "iconTemplate", "stylesheet", "screenshot", "thumbnail"):
                data["gui"][key] = os.path.join(build, os.path.relpath(data["gui"][key], lv2))
            with open(data_file, "w") as f:
                json.dump(data, f, indent=2)
            run([node, os.path.join(HERE, "render-icon.js"), data_file, folder], "render-icon.js for " + uri,
                env=clean_env(NODE_PATH=node_path))
            gui = data["gui"]
            # Where each file sits in its bundle.
            gui["inBundle"] = {key: os.path.relpath(gui[key], build) for key in ("screenshot", "thumbnail")}
            pedals.append((uri, name, folder, gui))
            print("render: %s: template and stylesheet rendered" % name)

        if chromium is not None:
            pages = {}
            for _, name, folder, _ in pedals:
                for page in ("pedal.html", "states.html"):
                    pages["/%s/%s" % (name, page)] = os.path.join(folder, page)
            resources = {uri: gui["resourcesDirectory"] for uri, _, _, gui in pedals}
            server = Server(pages, resources)
            thread = threading.Thread(target=server.serve_forever, daemon=True)
            thread.start()
            try:
                for uri, name, folder, gui in pedals:
                    raw = os.path.join(folder, "page.png")
                    url = "http://127.0.0.1:%d/%s/pedal.html" % (server.server_address[1], name)
                    dom = shoot(chromium, url, raw, os.path.join(tmp, "profile-" + name))
                    if server.missing:
                        fail("%s asked for what its bundle lacks: %s" % (name, " ".join(server.missing)))
                    with open(os.path.join(folder, "dom.html"), "w") as f:
                        f.write(dom)
                    picture, thumbnail = screenshot_and_thumbnail(image, raw)
                    picture.save(os.path.join(folder, os.path.basename(gui["screenshot"])), compress_level=9)
                    thumbnail.save(os.path.join(folder, os.path.basename(gui["thumbnail"])), compress_level=9)
                    print("render: %s: screenshot %dx%d, thumbnail %dx%d" % (
                        name, picture.width, picture.height, thumbnail.width, thumbnail.height))
                    states = os.path.join(folder, "states.json")
                    if os.path.isfile(states):
                        grid = json.load(open(states))
                        url = url.replace("/pedal.html", "/states.html")
                        width, height = grid["cell"]
                        window = (100 + width * grid["columns"], 20 + height * grid["rows"])
                        dom = shoot(chromium, url, os.path.join(folder, "states.png"),
                                    os.path.join(tmp, "profile-states-" + name), window)
                        if server.missing:
                            fail("%s asked for what its bundle lacks: %s" % (name, " ".join(server.missing)))
                        with open(os.path.join(folder, "states-dom.html"), "w") as f:
                            f.write(dom)
                        print("render: %s: %d states drawn" % (name, len(grid["states"])))
            finally:
                server.shutdown()
                server.server_close()

    if args.update and chromium is not None:
        for _, name, folder, gui in pedals:
            # A GUI bundle's sources are SOURCE/modgui/<bundle>/.
            for key in ("screenshot", "thumbnail"):
                target = os.path.join(args.update, "modgui", gui["inBundle"][key])
                shutil.copyfile(os.path.join(folder, os.path.basename(gui[key])), target)
                print("render: " + os.path.relpath(target, args.update))

    with open(os.path.join(out, "done"), "w") as f:
        f.write("".join(name + "\n" for _, name, _, _ in pedals))


if __name__ == "__main__":
    main()
