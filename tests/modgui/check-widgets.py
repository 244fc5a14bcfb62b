# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""What Chromium built from each pedal's template holds a widget for each of the
plugin's controls, of the kind its port declares, by the attributes mod-ui
reads (mod-role, mod-port-symbol, mod-widget); the footswitch and its light;
a jack for each port mod-ui lists; and the brand and label. The ports are the
ones vorna-modgui-data read through lilv (data.json).
    check-widgets.py SOURCE_DIR RENDER_DIR"""
import html.parser
import json
import os
import sys

# The designated ports mod-ui keeps for itself and shows no control for.
HIDDEN = ("enabled", "freeWheeling", "beatsPerBar", "beatsPerMinute", "speed")


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.text = [], ""

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()


class Tree(html.parser.HTMLParser):
    VOID = {"meta", "link", "br", "img", "input", "hr", "area", "base", "col", "source"}

    def __init__(self, text):
        super().__init__()
        self.root = self.current = Element("#root", [], None)
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        if tag not in self.VOID:
            self.current = element

    def handle_endtag(self, tag):
        node = self.current
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None and node.parent is not None:
            self.current = node.parent

    def handle_data(self, data):
        node = self.current
        while node is not None:
            node.text += data
            node = node.parent


def check(name, plugin, dom):
    problems = []
    elements = list(Tree(dom).root.walk())

    def role(value):
        return [e for e in elements if e.attrs.get("mod-role") == value]

    controls = [p for p in plugin["ports"]["control"]["input"]
                if "notOnGUI" not in p["properties"]
                and not any(p["designation"].endswith("#" + h) for h in HIDDEN)]
    widgets = role("input-control-port")
    for port in controls:
        found = [e for e in widgets if e.attrs.get("mod-port-symbol") == port["symbol"]]
        if len(found) != 1:
            problems.append("%d widgets for %s, not one" % (len(found), port["symbol"]))
            continue
        widget = found[0].attrs.get("mod-widget")
        if "enumeration" in port["properties"]:
            if widget not in ("custom-select", "select"):
                problems.append("%s, an enumeration, is a %s, not a list" % (port["symbol"], widget))
            elif widget == "custom-select":
                values = [float(e.attrs.get("mod-port-value", "nan")) for e in found[0].walk()
                          if e.attrs.get("mod-role") == "enumeration-option"]
                want = [p["value"] for p in port["scalePoints"]]
                if values != want:
                    problems.append("%s lists %s, its port %s" % (port["symbol"], values, want))
        elif "toggled" in port["properties"]:
            if widget != "switch":
                problems.append("%s, a toggle, is a %s, not a switch" % (port["symbol"], widget))
        elif widget not in (None, "film"):
            problems.append("%s is a %s, not a knob" % (port["symbol"], widget))
    shown = {p["symbol"] for p in controls}
    for element in widgets:
        if element.attrs.get("mod-port-symbol") not in shown:
            problems.append("a widget for %s, which is no control mod-ui shows"
                            % element.attrs.get("mod-port-symbol"))

    for single in ("bypass", "bypass-light"):
        if len(role(single)) != 1:
            problems.append("%d elements are the %s, not one" % (len(role(single)), single))
    if not role("drag-handle"):
        problems.append("no drag-handle")

    for kind in ("audio", "cv", "midi"):
        for direction in ("input", "output"):
            jacks = [e.attrs.get("mod-port-symbol") for e in role("%s-%s-port" % (direction, kind))]
            want = [p["symbol"] for p in plugin["ports"][kind][direction]]
            if jacks != want:
                problems.append("%s %s jacks %s, the ports %s" % (kind, direction, jacks, want))

    texts = {" ".join(e.text.split()) for e in elements}
    for field in ("brand", "label"):
        if plugin["gui"][field] not in texts:
            problems.append("the %s %r is not shown" % (field, plugin["gui"][field]))
    return ["%s: %s" % (name, problem) for problem in problems]


def main():
    _, out = sys.argv[1:3]
    names = open(os.path.join(out, "done")).read().split()
    problems = []
    for name in names:
        plugin = json.load(open(os.path.join(out, name, "data.json")))
        problems += check(name, plugin, open(os.path.join(out, name, "dom.html")).read())
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print("every pedal has its widgets, footswitch, jacks, brand and label: " + " ".join(names))


main()
