# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""The pedals as mod-ui lays them out, from what the render page measured under
mod-ui's rules (modgui/README.md) and Chromium drew:
- jacks: the plug element mod-ui puts into each jack, where its cable ends,
  sits on the socket drawn in the jack's picture (its centre on the socket's
  row within 3 px, its box across the socket), and no two jacks of a side
  overlap;
- the title: in mod-ui's font and in fonts from 70 % to 120 % as wide, it
  takes at most two lines, none under 40 % of the longest, so that no short
  word stands alone, and stays on the enclosure;
- the face: nothing of one control (its widget, its title as drawn, a
  knob's scale) overlaps another's, the window, the light or the footswitch,
  and each lies on the enclosure, in mod-ui's font;
- the window of a pedal with a Shape (the sweeps', Vorna phaser's): for each
  Shape it draws that shape (its line fits the chosen waveform, and every
  other at least 1.5 times worse); with no option marked it claims none (no
  line); and it does not change with the other lists (within 1 % of its
  pixels).
    check-layout.py SOURCE_DIR RENDER_DIR"""
import json
import math
import os
import re
import sys
import urllib.parse
import xml.etree.ElementTree as ElementTree

import pictures

SOURCE, OUT = sys.argv[1:3]

ON_ROW = 3.0
SHORTEST_LINE = 0.4
MOST_LINES = 2
# How far two things on the face may run into each other, in px: a glyph's box
# is a little taller than its ink.
TOUCH = 1.0
# A drawn shape's mismatch with its waveform, as a fraction of its height: a
# ramp's drop, a column of pixels, counts against it.
MISFIT = 0.15
# How much worse every other shape must fit.
CLEARLY = 1.5


def layout(dom_file):
    text = open(dom_file).read()
    match = re.search(r'<script type="application/json" id="vorna-render-layout">(.*?)</script>', text, re.S)
    if match is None:
        raise SystemExit("FAIL: %s holds no layout: the render page's script did not finish" % dom_file)
    return json.loads(match.group(1))


def socket(resources, picture):
    """The socket's centre in a jack picture, from its url(...) as computed."""
    url = re.match(r'url\("?([^")]*)"?\)', picture or "")
    if url is None:
        return None, "has no picture"
    name = urllib.parse.unquote(urllib.parse.urlsplit(url.group(1)).path).rsplit("/resources/", 1)[-1]
    for element in ElementTree.parse(os.path.join(resources, name)).iter():
        if element.get("id") == "socket":
            return (float(element.get("cx")), float(element.get("cy"))), name
    return None, name + " marks no socket (id socket)"


def check_jacks(gui, pedal):
    problems = []
    for jack in pedal["jacks"]:
        where = "%s jack %s" % (jack["role"].split("-")[0], jack["symbol"])
        if jack["image"] is None or jack["plug"] is None:
            problems.append("%s has no element of class mod-pedal-input-image or -output-image, "
                            "after which mod-ui puts its plug" % where)
            continue
        centre, name = socket(gui["resourcesDirectory"], jack["picture"])
        if centre is None:
            problems.append("%s: its picture %s" % (where, name))
            continue
        if jack["picturePosition"] != "0px 0px":
            problems.append("%s: its picture is drawn at %s, not from its corner" % (where, jack["picturePosition"]))
            continue
        x, y = jack["image"]["left"] + centre[0], jack["image"]["top"] + centre[1]
        plug = jack["plug"]
        plug_y = plug["top"] + plug["height"] / 2
        if abs(plug_y - y) > ON_ROW or not plug["left"] <= x <= plug["left"] + plug["width"]:
            problems.append("%s: mod-ui's plug is centred at (%.0f, %.0f), %.0f px below the socket of %s "
                            "at (%.0f, %.0f): the cable misses it" % (
                                where, plug["left"] + plug["width"] / 2, plug_y, plug_y - y, name, x, y))
    for side in ("input", "output"):
        boxes = [j for j in pedal["jacks"] if j["role"].startswith(side)]
        for first, second in zip(boxes, boxes[1:]):
            if second["jack"]["top"] < first["jack"]["top"] + first["jack"]["height"]:
                problems.append("%s jacks %s and %s overlap" % (side, first["symbol"], second["symbol"]))
    return problems


def check_title(pedal):
    title = pedal["title"]
    if title is None:
        return ["the label is in no element of its own"]
    problems = []
    left, right = pedal["pedal"]["left"], pedal["pedal"]["left"] + pedal["pedal"]["width"]
    for font, lines in [("mod-ui's font", title["drawn"])] + [
            ("a font %d %% as wide" % f["percent"], f["lines"]) for f in title["fonts"]]:
        shown = " / ".join(repr(line["text"]) for line in lines)
        widest = max(line["width"] for line in lines)
        if any(line["left"] < left or line["right"] > right for line in lines):
            problems.append("in %s the title %s runs over the enclosure's edge" % (font, shown))
        if len(lines) > MOST_LINES:
            problems.append("in %s the title takes %d lines: %s" % (font, len(lines), shown))
        elif any(line["width"] < SHORTEST_LINE * widest for line in lines):
            problems.append("in %s the title wraps as %s, a short line alone" % (font, shown))
    return problems


def check_face(pedal):
    problems = []
    edge = pedal["pedal"]
    parts = pedal["face"]
    for part in parts:
        b = part["box"]
        if (b["left"] < edge["left"] or b["top"] < edge["top"] or b["left"] + b["width"] > edge["left"] + edge["width"]
                or b["top"] + b["height"] > edge["top"] + edge["height"]):
            problems.append("%s (%.0f, %.0f, %.0f x %.0f) runs over the enclosure's edge" % (
                part["what"], b["left"] - edge["left"], b["top"] - edge["top"], b["width"], b["height"]))
    for i, first in enumerate(parts):
        for second in parts[i + 1:]:
            if first["owner"] == second["owner"]:
                continue
            a, b = first["box"], second["box"]
            across = min(a["left"] + a["width"], b["left"] + b["width"]) - max(a["left"], b["left"])
            down = min(a["top"] + a["height"], b["top"] + b["height"]) - max(a["top"], b["top"])
            if across > TOUCH and down > TOUCH:
                problems.append("%s and %s overlap by %.0f x %.0f px" % (first["what"], second["what"], across, down))
    return problems


# The shapes as the sweep makes them, over one cycle from 0 to 1, rising upwards.
SHAPES = {
    "Ramp up": lambda p: p,
    "Ramp down": lambda p: 1.0 - p,
    "Triangle": lambda p: 1.0 - abs(2.0 * p - 1.0),
    "Sine": lambda p: 0.5 - 0.5 * math.cos(2.0 * math.pi * p),
}


def crop(picture, box, inset=4):
    left, top = round(box["left"]) + inset, round(box["top"]) + inset
    right, bottom = round(box["left"] + box["width"]) - inset, round(box["top"] + box["height"]) - inset
    return picture.crop((left, top, right, bottom))


def trace(picture):
    """The drawn line, bright yellow on the dark glass: per column, the height
    (upwards) of the middle of its pixels, for the columns that have any."""
    width, height = picture.size
    pixels = picture.load()
    points = []
    for x in range(width):
        ys = [y for y in range(height) if pixels[x, y][0] >= 200 and pixels[x, y][1] >= 160
              and pixels[x, y][2] <= 150]
        if ys:
            points.append((x / width, -sum(ys) / len(ys)))
    return points


def period(points):
    """The trace's period in window widths, from where it rises through its
    middle: once a cycle, whatever the shape."""
    values = sorted(v for _, v in points)
    middle = (values[len(values) // 20] + values[-1 - len(values) // 20]) / 2
    ups = [x0 + (x1 - x0) * (middle - v0) / (v1 - v0)
           for (x0, v0), (x1, v1) in zip(points, points[1:]) if v0 < middle <= v1 and x1 - x0 < 0.05]
    return (ups[-1] - ups[0]) / (len(ups) - 1) if len(ups) > 1 else 1.0


def best_fit(points, shape):
    """The smallest mismatch of the trace with the shape, at the trace's period
    and any starting phase, scaled and shifted to fit, as a fraction of the
    fitted height; the shape must rise where the trace rises."""
    values = [v for _, v in points]
    mean_v = sum(values) / len(values)
    best = float("inf")
    found = period(points)
    table = [shape(i / 1000.0) for i in range(1000)]
    for length in (found * 0.99, found, found * 1.01):
        for step in range(200):
            offset = step / 200.0
            model = [table[int(((x / length + offset) % 1.0) * 1000)] for x, _ in points]
            mean_m = sum(model) / len(model)
            var = sum((m - mean_m) ** 2 for m in model)
            cov = sum((m - mean_m) * (v - mean_v) for m, v in zip(model, values))
            if var <= 0 or cov <= 0:
                continue
            scale = cov / var
            error = sum((v - mean_v - scale * (m - mean_m)) ** 2 for m, v in zip(model, values))
            best = min(best, math.sqrt(error / len(values)) / scale)
    return best


def check_window(name, folder, data):
    grid = os.path.join(folder, "states.json")
    if not os.path.isfile(grid):
        return []
    pedals = {p["id"]: p for p in layout(os.path.join(folder, "states-dom.html"))}
    picture = pictures.read(os.path.join(folder, "states.png"))
    ports = {p["symbol"]: p for p in data["ports"]["control"]["input"]}
    states = json.load(open(grid))["states"]
    if "shape" not in ports or any(pedals[s["id"]]["window"] is None or pedals[s["id"]]["window"]["width"] == 0 for s in states):
        return []
    problems = []
    windows = {(s["state"]["symbol"], s["state"]["value"]): crop(picture, pedals[s["id"]]["window"])
               for s in states}
    default = windows[("shape", ports["shape"]["ranges"]["default"])]
    for (symbol, value), window in windows.items():
        if symbol != "shape":
            # Chromium's drawing of one picture differs by a few pixels from
            # place to place in the page.
            if pictures.pixels_apart(window, default, 24) > window.width * window.height // 100:
                problems.append("the window changes when %s is %s" % (symbol, value))
            continue
        points = trace(window)
        if value is None:
            if len(points) > 0:
                problems.append("with no Shape marked the window still draws a line, in %d columns" % len(points))
            continue
        if len(points) < window.width // 2:
            problems.append("with Shape %s the window draws no line" % value)
            continue
        label = next(p["label"] for p in ports["shape"]["scalePoints"] if p["value"] == value)
        fits = {shape: best_fit(points, f) for shape, f in SHAPES.items()}
        chosen = min(fits, key=fits.get)
        print("%s: with Shape %r the window's line is off %s" % (
            name, label, ", ".join("%s by %.3f" % item for item in sorted(fits.items()))))
        if chosen != label or fits[label] > MISFIT or any(
                fits[other] < CLEARLY * fits[label] for other in fits if other != label):
            problems.append("with Shape %r the window draws what fits %r best (mismatch %s)" % (
                label, chosen, ", ".join("%s %.3f" % item for item in sorted(fits.items()))))
    return problems


def main():
    problems = []
    names = open(os.path.join(OUT, "done")).read().split()
    for name in names:
        folder = os.path.join(OUT, name)
        data = json.load(open(os.path.join(folder, "data.json")))
        pedal = layout(os.path.join(folder, "dom.html"))[0]
        found = (check_jacks(data["gui"], pedal) + check_title(pedal) + check_face(pedal)
                 + check_window(name, folder, data))
        problems += ["%s: %s" % (name, problem) for problem in found]
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print("under mod-ui's rules, every plug is on its socket, every title wraps well, nothing on a face "
          "overlaps or runs over its edge, and each window draws its Shape: " + " ".join(names))


main()
