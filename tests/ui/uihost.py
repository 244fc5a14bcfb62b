# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""What this folder's checks share: the test host run on a script, its lines
read back, and screenshots compared with the committed pictures in
tests/ui/pictures/ as the demo's and the pedals' pictures are compared (no
more than 0.1 % of the pixels more than 24 shades apart, tests/modgui's
pictures.py). With VORNA_UI_UPDATE set (scripts/ui-pictures), a screenshot
replaces its committed picture instead."""
import os
import shutil
import subprocess
import sys

SOURCE = sys.argv[1]
sys.path.insert(0, os.path.join(SOURCE, "tests", "modgui"))
import pictures  # noqa: E402  (the pedals' comparison, from its folder)

PICTURES = os.path.join(SOURCE, "tests", "ui", "pictures")
problems = []


def fail(what):
    problems.append(what)
    print("FAIL: " + what, file=sys.stderr)


def check(condition, what):
    if not condition:
        fail(what)
    return condition


def run_host(host, lv2_path, plugin, commands, options=(), wrapper=(), timeout=120):
    """The host's lines for the commands, and its exit status."""
    env = dict(os.environ, LV2_PATH=lv2_path)
    done = subprocess.run(list(wrapper) + [host] + list(options) + [plugin] + list(commands), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                          timeout=timeout)
    if done.returncode != 0:
        fail("%s %s exited with %d:\n%s" % (plugin, " ".join(options), done.returncode, done.stderr))
    return done.stdout.splitlines(), done


def events(lines, kinds=("touch", "write")):
    """The lines of those kinds, in order, as tuples of words."""
    return [tuple(line.split()) for line in lines if line.split()[:1] and line.split()[0] in kinds]


def pixel(path, x, y):
    if not check(os.path.isfile(path), "no screenshot %s was taken" % os.path.basename(path)):
        return None
    return pictures.read(path).getpixel((x, y))[:3]


def compare(name, fresh):
    """The screenshot against tests/ui/pictures/NAME.png."""
    committed = os.path.join(PICTURES, name + ".png")
    if not check(os.path.isfile(fresh), "%s: no screenshot was taken" % name):
        return
    if os.environ.get("VORNA_UI_UPDATE"):
        shutil.copyfile(fresh, committed)
        print("updated tests/ui/pictures/%s.png" % name)
        return
    if not check(os.path.isfile(committed), "tests/ui/pictures/%s.png is missing (scripts/ui-pictures draws it)" % name):
        return
    want, got = pictures.read(committed), pictures.read(fresh)
    try:
        apart = pictures.pixels_apart(want, got, 24)
    except ValueError as error:
        fail("%s: %s" % (name, error))
        return
    total = got.width * got.height
    print("%s: %d of %d pixels more than a few shades apart" % (name, apart, total))
    check(apart <= total // 1000, "tests/ui/pictures/%s.png is not what the UI draws now; if it changed on purpose, "
          "run scripts/ui-pictures BUILD" % name)


def finish():
    if problems:
        print("FAIL: %d problem(s)" % len(problems), file=sys.stderr)
        sys.exit(1)
    print("all checks passed")
