# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""The test host checked on its fixture UI (FixtureUi.cpp), whose answers are
known: what it embeds, shows and resizes, which pixels its screenshots hold,
where its pointer events land and in which order the touch calls and writes
come, and that a host offering no optional feature still shows the UI.
    check-fixture.py SOURCE_DIR TMP_DIR HOST LV2_PATH"""
import os
import sys

from uihost import check, compare, events, finish, pixel, run_host

SOURCE, TMP, HOST, LV2_PATH = sys.argv[1:5]
FIXTURE = "http://vorna-audio.org/lv2/test/ui-fixture"
BLUE, GREEN, ORANGE = (0x20, 0x60, 0xA0), (0x40, 0xC0, 0x40), (0xF0, 0xA0, 0x20)


def shot(name):
    return os.path.join(TMP, name + ".png")


def host(commands, options=()):
    return run_host(HOST, LV2_PATH, FIXTURE, commands, options)[0]


# Embedded: the UI asks for its size, the host window takes it, and port
# events change what the screenshot shows.
lines = host(["port 0 0.75", "shot " + shot("orange"), "port 0 0.25", "shot " + shot("green"),
              "port 0 0", "shot " + shot("plain"), "size"])
check(lines[1:3] == ["request 120 80", "ui " + FIXTURE + "#ui"], "the UI's size request first: %s" % lines[1:3])
check("size 120 80" in lines, "the UI's window is 120 x 80: %s" % lines)
for name, middle in (("orange", ORANGE), ("green", GREEN), ("plain", BLUE)):
    check(pixel(shot(name), 3, 3) == BLUE, "%s: the corner is the UI's blue: %s" % (name, pixel(shot(name), 3, 3)))
    check(pixel(shot(name), 60, 40) == middle, "%s: the middle is %s: %s" % (name, middle, pixel(shot(name), 60, 40)))
compare("fixture", shot("orange"))

# At scale 2 the picture is twice the size, and sharp: the square's edge
# falls between two pixels, with nothing blurred across it.
lines = host(["port 0 0.25", "shot " + shot("scale2"), "scale 1", "size"], ["--scale", "2"])
check(lines[1] == "request 240 160", "at scale 2 the UI asks for 240 x 160: %s" % lines[1])
check("request 120 80" in lines and lines[-1] == "size 120 80", "scale 1 again asks for 120 x 80: %s" % lines)
picture = shot("scale2")
check(pixel(picture, 120 - 20, 80) == GREEN and pixel(picture, 120 - 21, 80) == BLUE,
      "at scale 2 the square is 40 pixels wide, with a sharp edge: %s %s"
      % (pixel(picture, 100, 80), pixel(picture, 99, 80)))
compare("fixture-scale2", picture)

# Pointer events land where the script says, in the UI's own coordinates,
# with Shift held on a shift-drag, the wheel as buttons 4 and 5, and each
# press between touch true and touch false.
# The script from a file this time, with a comment and a blank line.
script = os.path.join(TMP, "pointer.script")
with open(script, "w") as out:
    out.write("# the pointer's gestures\nclick 30 20\nshift-drag 60 40 12\n\nscroll 10 70 1\nscroll 10 70 -1\n"
              "dclick 90 50\n")
lines = host(["-f", script])


def press(button, x, y, shift=0, motion=()):
    return ([("touch", "0", "1"), ("write", "0", str(button)), ("write", "1", str(x)), ("write", "2", str(y)),
             ("write", "3", str(shift))] + [("write", "2", str(at)) for at in motion] + [("touch", "0", "0")])


want = (press(1, 30, 20) + press(1, 60, 40, 1, (44, 48, 52)) + press(4, 10, 70) + press(5, 10, 70)
        + press(1, 90, 50) * 2)
check(events(lines) == want, "the pointer's events as the fixture saw them:\n  got  %s\n  want %s"
      % (events(lines), want))

# Resized by the host: the UI's window follows, and draws itself anew.
lines = host(["port 0 0.75", "resize 200 100", "size", "shot " + shot("resized")])
check(lines[-1] == "size 200 100", "the host's resize reaches the UI: %s" % lines[-1])
check(pixel(shot("resized"), 199, 99) == BLUE and pixel(shot("resized"), 100, 50) == ORANGE,
      "the resized UI is drawn to its new corner and centre")

# No optional feature: no parent (the UI is a top-level window of its own,
# shown and hidden through ui:showInterface), no size request, no touch.
lines = host(["windows", "show", "windows", "shot " + shot("bare"), "click 5 5", "hide", "windows"], ["--bare"])
check([line for line in lines if line.startswith("mapped")] == ["mapped 0", "mapped 1 120x80", "mapped 0"],
      "show and hide map and unmap the UI's own window: %s" % lines)
check(not any(line.startswith(("request", "touch")) for line in lines), "no ui:resize or ui:touch was offered: %s"
      % lines)
check(events(lines)[:3] == [("write", "0", "1"), ("write", "1", "5"), ("write", "2", "5")],
      "a click reaches the UI's own window: %s" % events(lines))
check(pixel(shot("bare"), 3, 3) == BLUE, "the shown UI is drawn")
finish()
