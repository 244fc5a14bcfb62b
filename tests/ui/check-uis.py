# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Our three UIs (four plugins: Vorna sweep CV shares Vorna sweep's) in the
test host under Xvfb, as a user sees and handles them:
- embedded through ui:parent at their own size, fed the ports' defaults and
  other settings, and screenshot against the committed pictures; Vorna
  phaser's and the sweeps' position outputs move their pictures;
- at scale 2, twice the size and sharp (drawn at that scale, not blown up),
  against their own committed pictures;
- a knob dragged up (touch true, rising writes, touch false), Shift-dragged
  (finer), scrolled (a step each way), double-clicked (its default), with the
  value shown while it changes; a list row, the Color switch and the
  footswitch clicked;
- resized by the host (the UI follows and draws all of its window);
- in a host offering no optional feature: a window of its own, shown and
  hidden through ui:showInterface.
Where to click comes from the UIs' layout (ui/Layouts.cpp: a knob's centre
is its box's top left + (50, 38)); the committed pictures hold the layout
still, so a moved control fails them before it fails a click.
    check-uis.py SOURCE_DIR TMP_DIR HOST LV2_PATH [NAME...]"""
import os
import sys

from PIL import Image

from uihost import check, compare, events, fail, finish, pictures, pixel, run_host

SOURCE, TMP, HOST, LV2_PATH = sys.argv[1:5]
ONLY = sys.argv[5:]
BASE = "http://vorna-audio.org/lv2/"

# Per UI: its plugin, its size at scale 1, a knob (port, centre), the clicks
# that set one value each (port, x, y, the value written), and port values
# that show other settings.
UIS = [
    dict(name="vorna-phaser", plugin=BASE + "vorna-phaser", size=(560, 680),
         knob=(7, 155, 266),
         clicks=[(11, 90, 395, 1.0),      # Shape: the second row, Ramp down
                 (12, 470, 395, 1.0),     # Sync: the second row, Free
                 (6, 61, 276, 0.0),       # Color: on by default, off
                 (5, 280, 629, 0.0)],     # the footswitch: bypassed
         settings=["port 7 20", "port 8 2000", "port 10 90", "port 11 2", "port 18 0.3"],
         position=18),
    dict(name="vorna-phaser-stereo-ext", plugin=BASE + "vorna-phaser-stereo-ext", size=(360, 560),
         knob=(7, 100, 300),
         clicks=[(6, 180, 342, 0.0),
                 (5, 180, 511, 0.0)],
         settings=["port 7 20", "port 8 2000", "port 9 100", "port 10 90"],
         position=None),
    dict(name="vorna-sweep", plugin=BASE + "vorna-sweep", size=(340, 460),
         knob=(5, 170, 288),
         clicks=[(2, 88, 212, 2.0),      # Shape: the third row, Triangle
                 (3, 252, 195, 1.0)],    # Sync: Free
         settings=["port 2 3", "port 7 30", "port 8 50", "port 9 0.6"],
         position=9),
    dict(name="vorna-sweep-cv", plugin=BASE + "vorna-sweep-cv", size=(340, 460),
         knob=(5, 170, 288),
         clicks=[(2, 88, 212, 2.0)],
         settings=["port 2 1", "port 9 0.2"],
         position=9),
]


def shot(name):
    return os.path.join(TMP, name + ".png")


def host(ui, commands, options=()):
    return run_host(HOST, LV2_PATH, ui["plugin"], commands, options)[0]


def differing(first, second, shades=24):
    """How many pixels of two pictures differ by more than shades."""
    if not check(os.path.isfile(first) and os.path.isfile(second), "no screenshot %s or %s was taken"
                 % (os.path.basename(first), os.path.basename(second))):
        return 0
    return pictures.pixels_apart(pictures.read(first), pictures.read(second), shades)


def port_range(lines, port):
    for line in lines:
        words = line.split()
        if words[:2] == ["port", str(port)] and len(words) == 6:
            return float(words[3]), float(words[4]), float(words[5])
    fail("port %d is no control input: %s" % (port, lines))
    return 0.0, 0.0, 1.0


def writes_between_touches(got, port, what):
    """The values written to port, checked to come between one touch true
    and one touch false of that port, with no other port written."""
    values = [float(e[2]) for e in got if e[0] == "write"]
    check(len(got) >= 2 and got[0] == ("touch", str(port), "1") and got[-1] == ("touch", str(port), "0"),
          "%s: touch %d true first and false last: %s" % (what, port, got))
    check(all(e[:2] == ("write", str(port)) for e in got if e[0] == "write"), "%s: only port %d written: %s"
          % (what, port, got))
    check([e for e in got[1:-1] if e[0] == "touch"] == [], "%s: no touch inside the gesture: %s" % (what, got))
    return values


def sharp_blocks(path):
    """How many 2 x 2 blocks of a picture are not of one colour: none, where
    a picture drawn at scale 1 was blown up to twice its size."""
    if not check(os.path.isfile(path), "no screenshot %s was taken" % os.path.basename(path)):
        return 0
    picture = pictures.read(path).convert("RGB")
    half = picture.resize((picture.width // 2, picture.height // 2), Image.NEAREST)
    doubled = half.resize(picture.size, Image.NEAREST)
    return pictures.pixels_apart(picture.convert("RGBA"), doubled.convert("RGBA"), 24)


for ui in UIS:
    if ONLY and ui["name"] not in ONLY:
        continue
    name, (width, height) = ui["name"], ui["size"]
    knob, (x, y) = ui["knob"][0], ui["knob"][1:]

    # Embedded at its own size, at the defaults and at other settings.
    lines = host(ui, ["ports", "defaults", "size", "shot " + shot(name),
                      "port %d 0.4" % knob, "shot " + shot(name + "-moved")]
                 + ui["settings"] + ["shot " + shot(name + "-settings")])
    check("request %d %d" % (width, height) in lines, "%s asks for %d x %d: %s" % (name, width, height, lines))
    check("size %d %d" % (width, height) in lines, "%s's window is %d x %d: %s" % (name, width, height, lines))
    check(not events(lines), "%s writes nothing when the host sets its ports: %s" % (name, events(lines)))
    default, minimum, maximum = port_range(lines, knob)
    compare(name, shot(name))
    compare(name + "-settings", shot(name + "-settings"))
    check(differing(shot(name), shot(name + "-moved")) > 0, "%s: a port event on port %d moves its knob" % (name, knob))
    if ui["position"] is not None:
        port = ui["position"]
        host(ui, ["defaults", "port %d 0.1" % port, "shot " + shot(name + "-at-0.1"), "port %d 0.35" % port,
                  "shot " + shot(name + "-at-0.35")])
        moved = differing(shot(name + "-at-0.1"), shot(name + "-at-0.35"))
        check(moved > 50, "%s: the position output (port %d) moves the picture: %d pixels changed" % (name, port, moved))

    # Scale 2: twice the size, and drawn at that scale.
    lines = host(ui, ["defaults", "size", "shot " + shot(name + "-scale2")], ["--scale", "2"])
    check("size %d %d" % (2 * width, 2 * height) in lines, "%s at scale 2 is %d x %d: %s"
          % (name, 2 * width, 2 * height, lines))
    compare(name + "-scale2", shot(name + "-scale2"))
    blocks = sharp_blocks(shot(name + "-scale2"))
    check(blocks > width * height // 100, "%s at scale 2 is sharp: %d pixels finer than a scale 1 pixel"
          % (name, blocks))

    # The knob: a drag up turns it up between touches, Shift makes the same
    # drag finer, the wheel steps it, a double-click returns it.
    lines = host(ui, ["defaults", "drag %d %d -40" % (x, y)])
    values = writes_between_touches(events(lines), knob, name + " drag")
    check(values and all(b >= a for a, b in zip(values, values[1:])) and values[-1] > default,
          "%s: a drag up turns port %d up from %g: %s" % (name, knob, default, values))
    check(all(minimum <= v <= maximum for v in values), "%s: the drag stays in %g..%g" % (name, minimum, maximum))
    coarse = (values[-1] - default) if values else 0.0
    lines = host(ui, ["defaults", "shift-drag %d %d -40" % (x, y)])
    values = writes_between_touches(events(lines), knob, name + " shift-drag")
    fine = (values[-1] - default) if values else 0.0
    check(0 < fine < coarse / 2, "%s: Shift makes the drag finer: %g against %g" % (name, fine, coarse))

    for clicks in (1, -1):
        lines = host(ui, ["defaults", "scroll %d %d %d" % (x, y, clicks)])
        got = events(lines)
        values = writes_between_touches(got, knob, "%s scroll %d" % (name, clicks))
        check(len(values) == 1 and (values[0] - default) * clicks > 0,
              "%s: a wheel step %s writes one value %s %g: %s"
              % (name, "up" if clicks > 0 else "down", "above" if clicks > 0 else "below", default, values))

    # The drag's press and the double-click's are at one place: at least 600 ms
    # apart, more than any double-click time, so that they are no pair.
    lines = host(ui, ["defaults", "drag %d %d -40" % (x, y), "idle 300", "dclick %d %d" % (x, y)])
    got = events(lines)
    written = [float(e[2]) for e in got if e[0] == "write"]
    check(written and written[-1] == default, "%s: a double-click returns port %d to %g: %s"
          % (name, knob, default, written))
    check(got and got[-1] == ("touch", str(knob), "0")
          and [e[2] for e in got if e[0] == "touch"] == ["1", "0"] * (len([e for e in got if e[0] == "touch"]) // 2),
          "%s: the touches come in pairs, true then false: %s" % (name, got))

    # The value with its unit while the knob changes: drawn in the middle of
    # a drag, and gone after it.
    host(ui, ["defaults", "press %d %d" % (x, y), "move %d %d" % (x, y - 30), "shot " + shot(name + "-dragging"),
              "release", "idle 10", "shot " + shot(name + "-after")])
    compare(name + "-dragging", shot(name + "-dragging"))
    check(differing(shot(name + "-dragging"), shot(name + "-after")) > 0,
          "%s: the value shown during the drag goes away after it" % name)

    for port, cx, cy, value in ui["clicks"]:
        lines = host(ui, ["defaults", "click %d %d" % (cx, cy)])
        values = writes_between_touches(events(lines), port, "%s click on port %d" % (name, port))
        check(values == [value], "%s: a click at %d,%d writes %g to port %d: %s" % (name, cx, cy, value, port, values))

    # Resized by the host: the UI takes the new size and draws all of it (the
    # host's window is black where nothing is drawn).
    lines = host(ui, ["defaults", "resize %d %d" % (width + 120, height + 80), "size",
                      "shot " + shot(name + "-resized")])
    check(lines[-1] == "size %d %d" % (width + 120, height + 80), "%s follows the host's resize: %s" % (name, lines))
    corner = pixel(shot(name + "-resized"), width + 110, height + 70)
    check(corner != (0, 0, 0), "%s draws its whole window after the resize: %s at the corner" % (name, corner))

    # No optional feature at all: its own window, shown and hidden.
    lines = host(ui, ["defaults", "show", "windows", "shot " + shot(name + "-bare"), "hide", "windows",
                      "port 0 0.5", "idle 5"], ["--bare"])
    mapped = [line for line in lines if line.startswith("mapped")]
    check(mapped == ["mapped 1 %dx%d" % (width, height), "mapped 0"],
          "%s without features shows and hides its own window: %s" % (name, mapped))
    check(not any(line.startswith(("request", "touch")) for line in lines),
          "%s without ui:resize or ui:touch calls neither: %s" % (name, lines))
    apart = differing(shot(name), shot(name + "-bare"))
    check(apart <= width * height // 1000, "%s without features draws as embedded: %d pixels apart" % (name, apart))
finish()
