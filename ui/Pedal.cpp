// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "ui/Pedal.hpp"

#include "dsp/PhaserResponse.hpp"
#include "sweep/Shape.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VornaUi {

namespace {

constexpr double pi = 3.14159265358979323846;

// Box sizes in the pedal's pixels, as the MOD pedals' stylesheets have them.
constexpr double knobWidth = 100, knobHeight = 94, knobCentreY = 38;
// The box is wider than the 28 pixels the drawing uses and includes the label, so a click on the
// label also flips the switch.
constexpr double switchWidth = 48, switchHeight = 80;
// listTop leaves room for the label above the first row. A list of four options is 20 + 4 * 17 =
// 88 pixels high. Drawing and hit-testing both use these numbers, so rows stay where clicks land.
constexpr double listWidth = 116, listTop = 20, rowHeight = 17;
// drawControl writes half of this size (33) and the whole (66) as plain numbers, so a change here
// has to be made there too.
constexpr double footswitchSize = 66;
// A drag over this many pixels turns a knob through its whole travel; with
// Shift, ten times as many. A wheel step is a fiftieth of it (Shift: a 500th).
constexpr double dragPixels = 200, fineFactor = 10, wheelStep = 0.02;
// The response's axes: 20 Hz to 20 kHz, and the decibels shown.
constexpr double lowHz = 20, highHz = 20000, topDb = 18, bottomDb = -36;

const char* const font = "DejaVu Sans";

// Splits a 0xRRGGBB colour into fractions of 255: 0xffb347 gives 1.0, 0.70 and 0.28. It replaces
// the context's current source, including a pattern set before.
void rgb(cairo_t* cr, uint32_t colour, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0,
                          (colour & 0xff) / 255.0, alpha);
}

// Same colour split as rgb, but for a gradient; offset runs from 0 at the gradient's start to 1 at
// its end.
void stop(cairo_pattern_t* pattern, double offset, uint32_t colour, double alpha = 1.0)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((colour >> 16) & 0xff) / 255.0,
                                      ((colour >> 8) & 0xff) / 255.0, (colour & 0xff) / 255.0,
                                      alpha);
}

// Adds the outline to the path and leaves filling, stroking or clipping to the caller. The corners
// run clockwise from the top right, and cairo joins the four arcs with the straight sides.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without a new sub-path, the first arc would be joined by a line to whatever current point
    // the path still has.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// Text centred on x, its baseline at y.
void centredText(cairo_t* cr, const char* text, double x, double y, double size, bool bold,
                 uint32_t colour, double spacing = 0.0)
{
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    if (spacing > 0.0) {
        // Letter by letter, for the brand's wide spacing.
        double total = 0.0;
        // The text is taken byte by byte, so this branch suits ASCII text; a UTF-8 character of
        // several bytes would be split.
        const size_t n = std::strlen(text);
        for (size_t i = 0; i < n; ++i) {
            char letter[2] = {text[i], 0};
            cairo_text_extents_t e;
            cairo_text_extents(cr, letter, &e);
            // Spacing counts between letters but not after the last one, or the text would sit
            // left of centre. Three letters with spacing 6 add 12 to their own advances.
            total += e.x_advance + (i + 1 < n ? spacing : 0.0);
        }
        double at = x - total / 2;
        rgb(cr, colour);
        for (size_t i = 0; i < n; ++i) {
            char letter[2] = {text[i], 0};
            cairo_text_extents_t e;
            cairo_text_extents(cr, letter, &e);
            cairo_move_to(cr, at, y);
            cairo_show_text(cr, letter);
            at += e.x_advance + spacing;
        }
        // Showing text leaves a current point behind; clearing it keeps the next shape from
        // starting with a stray line.
        cairo_new_path(cr);
        return;
    }
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // A shadow under the text, as the pedals' text-shadow.
    rgb(cr, 0x12051f, 0.7);
    // The shadow goes one pixel lower and is drawn first, so the text itself covers it.
    cairo_move_to(cr, x - e.x_advance / 2, y + 1);
    cairo_show_text(cr, text);
    rgb(cr, colour);
    cairo_move_to(cr, x - e.x_advance / 2, y);
    cairo_show_text(cr, text);
    cairo_new_path(cr);
}

// Writes a value as a knob shows it: 1500 in Hz becomes "1.50 kHz", 500 becomes "500 Hz", and a
// whole-number 50 in percent becomes "50%". snprintf cuts the text to the buffer and still ends it
// with a zero.
void formatValue(const Control& c, float value, char* out, size_t size)
{
    const double v = value;
    const char* unit = c.unit;
    // Percent and degree signs follow the number directly, other units after a space; an empty
    // unit adds no space.
    const char* space =
        (unit[0] && std::strcmp(unit, "%") != 0 && std::strcmp(unit, "\xc2\xb0") != 0) ? " " : "";
    if (std::strcmp(unit, "Hz") == 0 && v >= 1000.0) {
        std::snprintf(out, size, "%.2f kHz", v / 1000.0);
        return;
    }
    const double a = std::fabs(v);
    // Fewer decimals as the number grows: 0.5 shows as 0.50, 12.5 as 12.5 and 500 as 500. The size
    // is judged before rounding, so 9.999 shows as 10.00.
    const int decimals = c.integer ? 0 : a < 10 ? 2 : a < 100 ? 1 : 0;
    std::snprintf(out, size, "%.*f%s%s", decimals, v, space, unit);
}

// The inverse of xOf in drawResponse: equal steps across the picture are equal frequency ratios. 0
// gives 20 Hz, 0.5 about 632 Hz and 1 gives 20 kHz.
double hzAt(double fraction)
{
    return lowHz * std::pow(highHz / lowHz, fraction);
}

} // namespace

// scaledWidth and scaledHeight read fLayout and fScale, so the class has to declare those two
// before fWidth and fHeight. The host's callbacks are stored here and not called.
Pedal::Pedal(const Layout& layout, HostSide host, double scale, double sampleRate)
    : fLayout(layout), fHost(host), fScale(scale), fSampleRate(sampleRate), fWidth(scaledWidth()),
      fHeight(scaledHeight()), fValues(layout.portCount, 0.0f)
{
    // Controls show their defaults until the host sends values. A port without a control, such as
    // the sweep position, starts at 0.
    for (const Control& c : fLayout.controls)
        if (c.port < fValues.size())
            fValues[c.port] = c.defaultValue;
}

// The window size to ask for at the host's scale, rounded to whole pixels: 360 at 1.25 gives 450.
// Drawing takes its scale from the size the window really has, through placement.
int Pedal::scaledWidth() const
{
    return int(std::lround(fLayout.width * fScale));
}
int Pedal::scaledHeight() const
{
    return int(std::lround(fLayout.height * fScale));
}

// Takes a value from the host and does not write it back, so the two cannot echo each other.
// Unknown ports and values that are not finite are dropped before anything is stored; NaN would
// pass through clamp unchanged.
void Pedal::setPortValue(uint32_t port, float value)
{
    if (port >= fValues.size() || !std::isfinite(value))
        return;
    // A value outside the control's range is brought to its nearest end, so drawing and dragging
    // start from a value the control can hold.
    for (const Control& c : fLayout.controls)
        if (c.port == port)
            value = std::clamp(value, c.minimum, c.maximum);
    // The position has no control to clamp it, so it is kept within 0..1 here. Its direction of
    // motion is noted as well, since drawShape needs it to tell the two halves of a cycle apart.
    if (int(port) == fLayout.ports.position) {
        value = std::clamp(value, 0.0f, 1.0f);
        // A repeated value keeps the last direction. A jump back, such as 0.98 to 0.02, counts as
        // falling until a higher value arrives.
        if (value != fLastPosition)
            fRising = value > fLastPosition;
        fLastPosition = value;
    }
    // Repeated values leave dirty alone, so a host that sends the same number again causes no
    // redraw.
    if (fValues[port] != value) {
        fValues[port] = value;
        dirty = true;
    }
}

float Pedal::portValue(uint32_t port) const
{
    return port < fValues.size() ? fValues[port] : 0.0f;
}

// Keeps the window's real size, from which placement derives scale and margins; fScale stays as it
// was.
void Pedal::resized(int width, int height)
{
    fWidth = width;
    fHeight = height;
    dirty = true;
}

// The pedal keeps its proportions in whatever size the window has, centred.
Pedal::Placement Pedal::placement() const
{
    Placement p;
    // The smaller ratio lets the whole pedal fit. A 360 by 560 pedal in a 720 by 560 window gets
    // min(2, 1) = 1 and a left margin of 180. The lower bound keeps the scale above zero for an
    // empty window, since toPedal divides by it.
    p.scale =
        std::max(1e-3, std::min(double(fWidth) / fLayout.width, double(fHeight) / fLayout.height));
    p.x = (fWidth - fLayout.width * p.scale) / 2;
    p.y = (fHeight - fLayout.height * p.scale) / 2;
    return p;
}

// Undoes the translation and scaling that draw applies, so hit-testing works in the layout's own
// pixels at whatever window size. With a margin of 180 and scale 1, window x 200 is pedal x 20.
void Pedal::toPedal(double x, double y, double& px, double& py) const
{
    const Placement p = placement();
    px = (x - p.x) / p.scale;
    py = (y - p.y) / p.scale;
}

// Gives the option under the pointer, or -1 over the label or past the last row.
int Pedal::listRowAt(const Control& c, double py) const
{
    // floor, not a plain cast: one pixel above the first row gives -1 / 17, which a cast would
    // turn into row 0. 35 pixels below the top of the rows gives row 2.
    const int row = int(std::floor((py - c.y - listTop) / rowHeight));
    return row >= 0 && row < int(c.options.size()) ? row : -1;
}

// Returns an index into the layout's controls, not a port, or -1 where there is none. Boxes
// include their left and top edges but not their right and bottom ones, and where boxes overlap
// the first in the layout wins.
int Pedal::controlAt(double px, double py) const
{
    for (size_t i = 0; i < fLayout.controls.size(); ++i) {
        const Control& c = fLayout.controls[i];
        double w = knobWidth, h = knobHeight;
        switch (c.kind) {
        case Kind::Knob:
            break;
        case Kind::Switch:
            w = switchWidth;
            h = switchHeight;
            break;
        case Kind::List:
            w = listWidth;
            h = listTop + rowHeight * c.options.size();
            break;
        case Kind::Footswitch:
            w = h = footswitchSize;
            break;
        }
        if (px >= c.x && px < c.x + w && py >= c.y && py < c.y + h)
            return int(i);
    }
    return -1;
}

// A value's share of the control's travel, 0 to 1. On a logarithmic scale it is a share of the
// ratio: 500 between 10 and 5000 is log 50 / log 500, about 0.63. Such a control needs a minimum
// above zero.
double Pedal::normalised(const Control& c, float value) const
{
    // An empty range would divide by zero below.
    if (c.maximum <= c.minimum)
        return 0.0;
    double n = c.logarithmic
                   ? std::log(double(value) / c.minimum) / std::log(double(c.maximum) / c.minimum)
                   : (double(value) - c.minimum) / (double(c.maximum) - c.minimum);
    return std::clamp(n, 0.0, 1.0);
}

float Pedal::fromNormalised(const Control& c, double n) const
{
    n = std::clamp(n, 0.0, 1.0);
    double v = c.logarithmic ? c.minimum * std::pow(double(c.maximum) / c.minimum, n)
                             : c.minimum + n * (double(c.maximum) - c.minimum);
    if (c.integer)
        v = std::round(v);
    // Clamped again as a float, since pow and the conversion may land a hair outside the range.
    return std::clamp(float(v), c.minimum, c.maximum);
}

// Tells the host that the user takes hold of a control or lets go. Callers pair a true with a
// false around their changes, so that the host can tell where a gesture begins and ends.
void Pedal::touch(int index, bool grabbed)
{
    if (fHost.touch)
        fHost.touch(fHost.context, fLayout.controls[index].port, grabbed);
}

// For changes the user makes: the value is stored here first, so the picture follows even if the
// host sends nothing back. It is not clamped, so callers pass a value already within range.
void Pedal::change(int index, float value)
{
    const Control& c = fLayout.controls[index];
    if (c.port < fValues.size())
        fValues[c.port] = value;
    if (fHost.write)
        fHost.write(fHost.context, c.port, value);
    dirty = true;
}

// A press picks a control; knobs then follow the motion until button 1 is released, while switches
// and lists act at once. During a drag the pointer is not hit-tested, so it may leave the knob
// without losing it.
void Pedal::pointer(const VornaWindow::Pointer& event)
{
    double px, py;
    toPedal(event.x, event.y, px, py);
    using PKind = VornaWindow::Pointer::Kind;
    if (event.kind == PKind::Motion) {
        if (fDragging && fActive >= 0) {
            const Control& c = fLayout.controls[fActive];
            // Distances are in pedal pixels: 20 up is 0.1 of the travel, or 0.01 with Shift,
            // however large the window is.
            const double travel = dragPixels * (event.shift ? fineFactor : 1.0);
            // The share is kept unrounded, so small motions add up: on a 0 to 100 knob one pixel
            // is half a unit, and rounding each time would lose it with Shift. Adding from the
            // last event lets Shift change mid-drag without a jump, and clamping makes the knob
            // turn back at once after overshooting an end.
            fDragNorm = std::clamp(fDragNorm + (fDragY - py) / travel, 0.0, 1.0);
            fDragY = py;
            const float value = fromNormalised(c, fDragNorm);
            // Motion that rounds to the same value is not written to the host. The comparison is
            // with the stored value, so one the host sent during the drag is replaced at the next
            // motion that differs from it.
            if (value != fValues[c.port])
                change(fActive, value);
        } else if (fActive >= 0 && fShowValue && controlAt(px, py) != fActive) {
            // A value shown after a wheel step or a double-click goes when the
            // pointer leaves its knob: no timer, so a picture depends on the
            // events alone.
            fShowValue = false;
            fActive = -1;
            dirty = true;
        }
        return;
    }
    if (event.kind == PKind::Release) {
        // Releasing another button does not end a drag. The touch here closes the one opened by
        // the press.
        if (event.button == 1 && fDragging && fActive >= 0) {
            touch(fActive, false);
            fDragging = false;
            fShowValue = false;
            fActive = -1;
            dirty = true;
        }
        return;
    }
    // A second press during a drag is ignored, or it could start a new gesture before the first
    // one's touch was closed.
    if (event.button != 1 || fDragging)
        return;
    const int index = controlAt(px, py);
    if (index < 0)
        return;
    const Control& c = fLayout.controls[index];
    fActive = -1;
    fShowValue = false;
    switch (c.kind) {
    case Kind::Knob:
        // Resets the knob as one complete gesture and starts no drag, so the release that follows
        // finds nothing to end. The value stays on show until the pointer leaves.
        if (event.doubleClick) {
            touch(index, true);
            change(index, c.defaultValue);
            touch(index, false);
            fActive = index;
            fShowValue = true;
        } else {
            touch(index, true);
            fActive = index;
            fDragging = true;
            fShowValue = true;
            fDragY = py;
            // The drag starts from the present value, so the press alone moves nothing.
            fDragNorm = normalised(c, fValues[c.port]);
        }
        dirty = true;
        break;
    case Kind::Switch:
    case Kind::Footswitch:
        touch(index, true);
        // The same 0.5 threshold decides how the switch is drawn, so a click flips what the user
        // sees.
        change(index, fValues[c.port] > 0.5f ? 0.0f : 1.0f);
        touch(index, false);
        break;
    case Kind::List: {
        // The row number is the port's value. A click on the label gives -1 and changes nothing.
        const int row = listRowAt(c, py);
        if (row >= 0) {
            touch(index, true);
            change(index, float(row));
            touch(index, false);
        }
        break;
    }
    }
}

// Moves the knob under the pointer by steps, upwards for a positive count, and does nothing over
// other kinds of control. Ignored during a drag, which keeps its own unrounded share of the travel
// and would overwrite the change.
void Pedal::scroll(double x, double y, int steps, bool shift)
{
    if (fDragging)
        return;
    double px, py;
    toPedal(x, y, px, py);
    const int index = controlAt(px, py);
    if (index < 0 || fLayout.controls[index].kind != Kind::Knob)
        return;
    const Control& c = fLayout.controls[index];
    double step = wheelStep / (shift ? fineFactor : 1.0);
    // Stepping the share of the travel makes a logarithmic knob move by equal ratios: from 10 to
    // 5000 one step multiplies by 500^0.02, about 1.13, so 500 Hz becomes about 566 Hz.
    float value = fromNormalised(c, normalised(c, fValues[c.port]) + steps * step);
    // On 0 to 100 a Shift step is 0.2, which rounds back to the same number, so the knob would be
    // stuck. On -180 to 180 it is 0.72, which already rounds to one unit.
    if (c.integer && value == fValues[c.port]) {
        // A whole-number control moves by one unit at least.
        value = std::clamp(fValues[c.port] + float(steps), c.minimum, c.maximum);
    }
    // The value is shown even when the knob is at its end and cannot move; the return below then
    // spares the host an empty gesture.
    fActive = index;
    fShowValue = true;
    dirty = true;
    if (value == fValues[c.port])
        return;
    touch(index, true);
    change(index, value);
    touch(index, false);
}

// Paints the whole pedal from the stored values, back to front. The size passed in is kept, so
// later pointer events are mapped with the same placement as the picture on screen.
void Pedal::draw(cairo_t* cr, int width, int height)
{
    fWidth = width;
    fHeight = height;
    // The window around the pedal, when the host makes it larger than the pedal.
    rgb(cr, 0x12051f);
    cairo_paint(cr);
    const Placement p = placement();
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_scale(cr, p.scale, p.scale);

    const double w = fLayout.width, h = fLayout.height;
    // The gradient's axis leans: it ends 35% across at the bottom, so the colours change slightly
    // from left to right too.
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, 0.35 * w, h);
    stop(body, 0, fLayout.bodyTop);
    stop(body, 1, fLayout.bodyBottom);
    // The half-pixel inset puts the one-pixel outline on whole pixels at scale 1 instead of
    // blurring it over two.
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 16);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    // The context holds its own reference to its source, so the pattern can be released here. The
    // path outlives the fill and is stroked next.
    cairo_pattern_destroy(body);
    rgb(cr, 0x12051f);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, 6.5, 6.5, w - 13, h - 13, 11);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_stroke(cr);
    // The four screws.
    const double screws[4][2] = {{18, 18}, {w - 18, 18}, {18, h - 18}, {w - 18, h - 18}};
    for (const auto& s : screws) {
        // The inner circle sits up and left of the screw's centre, which makes the light seem to
        // come from there.
        cairo_pattern_t* g = cairo_pattern_create_radial(s[0] - 1.2, s[1] - 1.8, 0, s[0], s[1], 6);
        stop(g, 0, 0xf2eff6);
        stop(g, 1, 0x6a6373);
        cairo_arc(cr, s[0], s[1], 6, 0, 2 * pi);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        rgb(cr, 0x1d0a33);
        cairo_stroke(cr);
        cairo_move_to(cr, s[0] - 3.5, s[1] - 1);
        cairo_line_to(cr, s[0] + 3.5, s[1] + 1);
        rgb(cr, 0x3a3342);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        // Back to one pixel for the next screw's rim and the panels' outlines.
        cairo_set_line_width(cr, 1);
    }
    for (const Rect& r : fLayout.panels) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.y + r.height);
        stop(g, 0, 0x12051f, 0.5);
        stop(g, 1, 0x12051f, 0.25);
        roundedRect(cr, r.x, r.y, r.width, r.height, 10);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        roundedRect(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1, 10);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
        cairo_stroke(cr);
    }
    centredText(cr, "ORV", w / 2, 25, 13, true, 0xffb347, 6);
    // The title at the pedals' size, smaller where the enclosure is narrower than it.
    double titleSize = 26;
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, titleSize);
    cairo_text_extents_t e;
    cairo_text_extents(cr, fLayout.title, &e);
    // Measured at 26 in the face that centredText uses, then shrunk in proportion. At width 360
    // there is room for 296, so a title 370 wide would be set at 26 * 296 / 370 = 20.8.
    if (e.x_advance > w - 64)
        titleSize *= (w - 64) / e.x_advance;
    centredText(cr, fLayout.title, w / 2, 56, titleSize, true, 0xf7ecff);

    // Pictures come after the panels because one may lie on a panel, as Vorna phaser's sweep
    // picture does; a panel drawn later would darken it.
    for (const View& view : fLayout.views)
        drawView(cr, view);
    for (size_t i = 0; i < fLayout.controls.size(); ++i)
        drawControl(cr, int(i));
    cairo_restore(cr);
    // Cleared once the picture holds the stored values; the next change sets it again.
    dirty = false;
}

// Takes the index rather than the control, since it is compared with fActive to decide whether a
// knob shows its value or its label.
void Pedal::drawControl(cairo_t* cr, int index)
{
    const Control& c = fLayout.controls[index];
    const float value = c.port < fValues.size() ? fValues[c.port] : 0.0f;
    // Text leaves a current point, which the next arc would join with a line.
    cairo_new_path(cr);
    switch (c.kind) {
    case Kind::Knob: {
        const double cx = c.x + knobWidth / 2, cy = c.y + knobCentreY;
        // The scale: an arc and eleven ticks over the travel, an amber dot at its start.
        cairo_set_source_rgba(cr, 0xf3 / 255.0, 0xdc / 255.0, 1, 0.25);
        cairo_set_line_width(cr, 1);
        // Cairo's angles start at the right and grow clockwise on screen, so this runs from lower
        // left over the top to lower right: 270 degrees, with the gap at the bottom.
        cairo_arc(cr, cx, cy, 32, pi * 0.75, pi * 2.25);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int t = 0; t <= 10; ++t) {
            // Here angles count clockwise from straight up, hence sin for x and minus cos for y.
            // Ticks stand at -135, -108 and so on to 135; the sixth (t = 5) points up.
            const double a = (-135 + 27 * t) * pi / 180;
            cairo_move_to(cr, cx + 30 * std::sin(a), cy - 30 * std::cos(a));
            cairo_line_to(cr, cx + 35 * std::sin(a), cy - 35 * std::cos(a));
        }
        cairo_set_source_rgba(cr, 0xf3 / 255.0, 0xdc / 255.0, 1, 0.7);
        cairo_stroke(cr);
        // 26.9 both ways is a distance of about 38 at -135 degrees, just outside the first tick,
        // which ends at 35.
        cairo_arc(cr, cx - 26.9, cy + 26.9, 2, 0, 2 * pi);
        rgb(cr, 0xffb347);
        cairo_fill(cr);
        // The knob itself.
        cairo_arc(cr, cx, cy + 1, 26, 0, 2 * pi);
        rgb(cr, 0x07020d, 0.55);
        cairo_fill(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 24.5);
        stop(g, 0, 0x3b2656);
        stop(g, 0.75, 0x221234);
        stop(g, 1, 0x12081d);
        cairo_arc(cr, cx, cy, 24.5, 0, 2 * pi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // One dash and gap take 4 pixels, so about 36 of them go round the rim's circumference of
        // about 144.5.
        const double dashes[2] = {1.6, 2.4};
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_set_line_width(cr, 2.2);
        cairo_arc(cr, cx, cy, 23, 0, 2 * pi);
        rgb(cr, 0x6b4a8c);
        cairo_stroke(cr);
        // The dash pattern stays in the context until changed; without this the strokes that
        // follow would be dashed as well.
        cairo_set_dash(cr, nullptr, 0, 0);
        g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 17);
        stop(g, 0, 0x2f1c45);
        stop(g, 1, 0x170b24);
        cairo_arc(cr, cx, cy, 17, 0, 2 * pi);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        cairo_set_line_width(cr, 1);
        rgb(cr, 0x7a5a9c);
        cairo_stroke(cr);
        // Share 0 points to -135 degrees, 0.5 straight up and 1 to 135, in line with the ticks. A
        // value of 75 on 0 to 99 is a share of 0.758, so about 69.5 degrees.
        const double a = (-135 + 270 * normalised(c, value)) * pi / 180;
        cairo_move_to(cr, cx + 6 * std::sin(a), cy - 6 * std::cos(a));
        cairo_line_to(cr, cx + 21.5 * std::sin(a), cy - 21.5 * std::cos(a));
        cairo_set_line_width(cr, 3.2);
        rgb(cr, 0xffb347);
        cairo_stroke(cr);
        // Undoes the round line ends set for the ticks, so controls drawn afterwards do not
        // inherit them.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        if (index == fActive && fShowValue) {
            char text[32];
            formatValue(c, value, text, sizeof text);
            centredText(cr, text, cx, c.y + 84, 11, true, 0xffb347);
        } else {
            centredText(cr, c.label, cx, c.y + 84, 11, true, 0xf7ecff);
        }
        break;
    }
    case Kind::Switch: {
        const double x = c.x + (switchWidth - 28) / 2, y = c.y + 6;
        const bool on = value > 0.5f;
        roundedRect(cr, x + 3, y + 2, 22, 44, 5);
        rgb(cr, 0x12081d);
        cairo_fill_preserve(cr);
        rgb(cr, 0x6b4a8c);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(x + 14, y + 24, 0, x + 14, y + 24, 9);
        stop(g, 0, 0xd9d4e0);
        stop(g, 1, 0x6f6878);
        cairo_arc(cr, x + 14, y + 24, 8.5, 0, 2 * pi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_arc(cr, x + 14, y + 24, 5, 0, 2 * pi);
        rgb(cr, 0x2a2230);
        cairo_fill(cr);
        g = cairo_pattern_create_linear(x + 10.5, 0, x + 17.5, 0);
        stop(g, 0, 0x8d8797);
        stop(g, 0.45, 0xf1eef5);
        stop(g, 1, 0x77717f);
        // The lever turns about y + 24: its tip lies 17 pixels above that when on and 17 below
        // when off.
        const double tip = on ? y + 7 : y + 41;
        cairo_move_to(cr, x + 11.5, y + 24);
        cairo_line_to(cr, x + 10.5, tip);
        // Both arcs go from the tip's left to its right, one over the top and the other under the
        // bottom, so the lever's end is rounded away from its pivot either way.
        if (on)
            cairo_arc(cr, x + 14, tip, 3.5, pi, 2 * pi);
        else
            cairo_arc_negative(cr, x + 14, tip, 3.5, pi, 0);
        cairo_line_to(cr, x + 16.5, y + 24);
        cairo_close_path(cr);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        if (on) {
            cairo_arc(cr, x + 14, tip, 2, 0, 2 * pi);
            rgb(cr, 0xffb347);
            cairo_fill(cr);
        }
        centredText(cr, c.label, c.x + switchWidth / 2, c.y + 70, 11, true, 0xf7ecff);
        break;
    }
    case Kind::List: {
        centredText(cr, c.label, c.x + listWidth / 2, c.y + 12, 11, true, 0xf7ecff);
        // Three pixels of margin above and below the rows: four options make a box 74 high.
        const double boxH = rowHeight * c.options.size() + 6;
        roundedRect(cr, c.x, c.y + listTop - 3, listWidth, boxH, 4);
        rgb(cr, 0x12051f, 0.85);
        cairo_fill(cr);
        cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        const int chosen = int(std::lround(value));
        for (size_t row = 0; row < c.options.size(); ++row) {
            // Built from the same listTop and rowHeight as listRowAt; if one changes without the
            // other, a click picks a row other than the one drawn there.
            const double mid = c.y + listTop + rowHeight * (row + 0.5);
            const bool on = int(row) == chosen;
            cairo_arc(cr, c.x + 12, mid, 3, 0, 2 * pi);
            rgb(cr, on ? 0xffb347 : 0x3a2250);
            cairo_fill(cr);
            rgb(cr, on ? 0xffb347 : 0xb9a6cc);
            cairo_move_to(cr, c.x + 23, mid + 4);
            cairo_show_text(cr, c.options[row]);
        }
        break;
    }
    case Kind::Footswitch: {
        const double x = c.x, y = c.y, cx = x + 33, cy = y + 33;
        // The port is 1 while the plugin runs, the opposite of the control's label, which is not
        // drawn for a footswitch. drawResponse reads the port the same way.
        const bool on = value > 0.5f;
        // The light above it: lit while the plugin is on.
        const double lx = cx, ly = y - 18;
        // The light lies above the control's own y, outside the box that controlAt tests, so a
        // click on it does nothing.
        cairo_arc(cr, lx, ly, 9, 0, 2 * pi);
        rgb(cr, 0x12051f);
        cairo_fill(cr);
        if (on) {
            cairo_pattern_t* glow = cairo_pattern_create_radial(lx, ly, 4, lx, ly, 16);
            stop(glow, 0, 0xff8a2a, 0.7);
            stop(glow, 1, 0xff8a2a, 0.0);
            cairo_arc(cr, lx, ly, 16, 0, 2 * pi);
            cairo_set_source(cr, glow);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
        cairo_pattern_t* g = cairo_pattern_create_radial(lx - 1.4, ly - 2, 0, lx, ly, 7);
        if (on) {
            stop(g, 0, 0xfff2c0);
            stop(g, 0.45, 0xff8a2a);
            stop(g, 0.8, 0xd2401c);
        } else {
            stop(g, 0, 0x6a4a5a);
            stop(g, 0.7, 0x2a1020);
        }
        cairo_arc(cr, lx, ly, 7, 0, 2 * pi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // The steel button in its nut.
        cairo_arc(cr, cx, cy + 2, 31, 0, 2 * pi);
        rgb(cr, 0x07020d, 0.5);
        cairo_fill(cr);
        g = cairo_pattern_create_linear(0, y, 0, y + 66);
        stop(g, 0, 0xe4e0ea);
        stop(g, 1, 0x5d5666);
        // Corners as offsets within the 66-pixel box, centred on 33, 33.
        const double hex[6][2] = {{33, 3}, {59, 18}, {59, 48}, {33, 63}, {7, 48}, {7, 18}};
        cairo_move_to(cr, x + hex[0][0], y + hex[0][1]);
        for (int i = 1; i < 6; ++i)
            cairo_line_to(cr, x + hex[i][0], y + hex[i][1]);
        cairo_close_path(cr);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        rgb(cr, 0x3b3443);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, 21, 0, 2 * pi);
        rgb(cr, 0x2a2431);
        cairo_fill(cr);
        // The gradient reaches 25.2, past the button's edge at 18, so the rim does not get to the
        // darkest colour.
        g = cairo_pattern_create_radial(cx - 3.6, cy - 5.4, 0, cx, cy, 18 * 1.4);
        stop(g, 0, 0xffffff);
        stop(g, 0.35, 0xcfcad6);
        stop(g, 1, 0x5f5868);
        cairo_arc(cr, cx, cy, 18, 0, 2 * pi);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        rgb(cr, 0x3b3443);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, 12, 0, 2 * pi);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_stroke(cr);
        break;
    }
    }
}

// Paints the frame and background shared by the pictures, then hands over to the one the layout
// names, with drawing clipped to the rounded window.
void Pedal::drawView(cairo_t* cr, const View& view)
{
    // A recessed window, as the pedals' window into the enclosure.
    cairo_new_path(cr);
    roundedRect(cr, view.x - 2, view.y - 2, view.width + 4, view.height + 4, 8);
    rgb(cr, 0x12051f);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, view.y, 0, view.y + view.height);
    stop(g, 0, 0x1d0838);
    stop(g, 1, 0x2e0f5c);
    roundedRect(cr, view.x, view.y, view.width, view.height, 6);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Restoring the saved state is what lifts the clip again; without the pair, the controls drawn
    // later would be cut to this window.
    cairo_save(cr);
    roundedRect(cr, view.x, view.y, view.width, view.height, 6);
    cairo_clip(cr);
    switch (view.picture) {
    case Picture::ResponseAtPosition:
        drawResponse(cr, view, false);
        break;
    case Picture::ResponseTravel:
        drawResponse(cr, view, true);
        break;
    case Picture::SweepShape:
        drawShape(cr, view);
        break;
    }
    cairo_restore(cr);
}

// Draws gain against frequency for both channels from the current port values. With travel it
// shades what the response covers between positions 0 and 0.5 and draws the middle; otherwise it
// draws the response at the position port. Nothing is kept between calls, so each redraw computes
// it again.
void Pedal::drawResponse(cairo_t* cr, const View& view, bool travel)
{
    const PicturePorts& ports = fLayout.ports;
    // Pedals differ in the ports they have; an index that is negative or past the values gives the
    // fallback, here mostly the setting's own default.
    auto port = [&](int index, float fallback) {
        return index >= 0 && size_t(index) < fValues.size() ? fValues[index] : fallback;
    };
    PhaserSettings settings;
    // lv2_enabled is on at 1; the engine's bypass is on above 0.5.
    settings.bypass = port(ports.bypass, 1.0f) > 0.5f ? 0.0f : 1.0f;
    settings.color = port(ports.color, settings.color);
    settings.feedbackDepth = port(ports.feedbackDepth, settings.feedbackDepth);
    settings.feedbackHpfCutoff = port(ports.feedbackHpfCutoff, settings.feedbackHpfCutoff);
    settings.mix = port(ports.mix, settings.mix);
    settings.stereoPhase = port(ports.stereoPhase, settings.stereoPhase);

    const double x0 = view.x, y0 = view.y, w = view.width, h = view.height;
    // A logarithmic axis: 20 Hz is at the left edge, 200 Hz a third across and 20 kHz at the right
    // edge.
    auto xOf = [&](double hz) { return x0 + w * std::log(hz / lowHz) / std::log(highHz / lowHz); };
    // 18 dB is at the top and -36 at the bottom, so 0 dB is a third of the way down. Gains are
    // held to 6 dB beyond either end: a deep notch leaves the window, where the clip hides it,
    // without sending cairo extreme coordinates.
    auto yOf = [&](double db) {
        return y0 + h * (topDb - std::clamp(db, bottomDb - 6, topDb + 6)) / (topDb - bottomDb);
    };
    // The grid: decades and their steps, 12 dB apart, 0 dB brighter.
    cairo_set_line_width(cr, 1);
    for (double decade = 10; decade <= 10000; decade *= 10)
        for (int k = 1; k <= 9; ++k) {
            const double hz = decade * k;
            // The first decade starts at 10 Hz and the last reaches 90 kHz, so steps off the axis
            // are skipped. 20 kHz itself is kept.
            if (hz < lowHz || hz > highHz)
                continue;
            cairo_move_to(cr, std::round(xOf(hz)) + 0.5, y0);
            cairo_line_to(cr, std::round(xOf(hz)) + 0.5, y0 + h);
            cairo_set_source_rgba(cr, 1, 1, 1, k == 1 ? 0.16 : 0.06);
            cairo_stroke(cr);
        }
    // Gives 12, 0, -12 and -24. These are exact in a double, so the test for 0 below can use
    // equality.
    for (double db = topDb - 6; db > bottomDb; db -= 12) {
        cairo_move_to(cr, x0, std::round(yOf(db)) + 0.5);
        cairo_line_to(cr, x0 + w, std::round(yOf(db)) + 0.5);
        cairo_set_source_rgba(cr, 1, 1, 1, db == 0 ? 0.22 : 0.08);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    cairo_set_source_rgba(cr, 0xf3 / 255.0, 0xdc / 255.0, 1, 0.55);
    const struct
    {
        double hz;
        const char* text;
    } marks[] = {{100, "100"}, {1000, "1k"}, {10000, "10k"}};
    for (const auto& m : marks) {
        cairo_move_to(cr, xOf(m.hz) + 3, y0 + h - 4);
        cairo_show_text(cr, m.text);
    }
    cairo_move_to(cr, x0 + 4, yOf(0) - 3);
    cairo_show_text(cr, "0 dB");

    // One point per pixel of the device: the scale of the pedal times the window's.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // m.xx is the horizontal scale down to the device: a picture 320 wide at scale 2 gets 640
    // points. The limits keep a tiny picture from becoming too coarse and bound the work for a
    // huge one.
    const int points = std::clamp(int(w * std::max(std::fabs(m.xx), 1.0)), 16, 4096);
    const uint32_t colours[2] = {0xff6f91, 0xffb347}; // right under left
    const int channels[2] = {1, 0};
    // One entry more than the number of steps, so that both edges of the picture have a point. The
    // arrays serve both channels in turn.
    std::vector<double> db(size_t(points) + 1), low(db.size()), high(db.size());
    for (int k = 0; k < 2; ++k) {
        const int channel = channels[k];
        if (travel) {
            // The whole travel shaded, from position 0 (top of the range) to
            // 0.5 (its bottom), and the response at its middle drawn.
            std::fill(low.begin(), low.end(), 1e9);
            // Starting far beyond real gains lets the first position set both the low and the high
            // edge.
            std::fill(high.begin(), high.end(), -1e9);
            // Costly: 65 positions at 321 points for two channels is 41,730 gains in one redraw of
            // a picture 320 wide at scale 1.
            constexpr int steps = 64;
            for (int s = 0; s <= steps; ++s) {
                // Built once per position and then asked for each frequency; s = 0 gives position
                // 0 and s = 64 gives 0.5.
                const PhaserResponse r(settings, 0.5 * s / steps, fSampleRate);
                for (int i = 0; i <= points; ++i) {
                    const double v = r.gainDb(channel, hzAt(double(i) / points));
                    low[i] = std::min(low[i], v);
                    high[i] = std::max(high[i], v);
                }
            }
            for (int i = 0; i <= points; ++i)
                cairo_line_to(cr, x0 + w * i / points, yOf(high[i]));
            for (int i = points; i >= 0; --i)
                cairo_line_to(cr, x0 + w * i / points, yOf(low[i]));
            cairo_close_path(cr);
            rgb(cr, colours[k], 0.16);
            cairo_fill(cr);
        }
        // 0.25 is the middle of the travel from 0 to 0.5.
        const double position = travel ? 0.25 : port(ports.position, 0.0f);
        const PhaserResponse r(settings, position, fSampleRate);
        for (int i = 0; i <= points; ++i)
            db[i] = r.gainDb(channel, hzAt(double(i) / points));
        // On an empty path the first line_to acts as a move, so the curve begins at the picture's
        // left edge.
        cairo_new_path(cr);
        for (int i = 0; i <= points; ++i)
            cairo_line_to(cr, x0 + w * i / points, yOf(db[i]));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The same path is stroked twice: wide and faint for a glow, then narrow and strong. The
        // left channel, drawn last, gets the thicker line.
        cairo_set_line_width(cr, 5);
        rgb(cr, colours[k], 0.18);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, k == 1 ? 2 : 1.5);
        rgb(cr, colours[k], 0.95);
        cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1);
    cairo_set_font_size(cr, 9);
    rgb(cr, 0xffb347);
    cairo_move_to(cr, x0 + w - 50, y0 + 12);
    cairo_show_text(cr, "L");
    rgb(cr, 0xff6f91);
    cairo_move_to(cr, x0 + w - 38, y0 + 12);
    cairo_show_text(cr, "R");
    if (settings.bypass > 0.5f) {
        // Bypassed: the flat line the engine gives, under a dimmed window.
        roundedRect(cr, x0, y0, w, h, 6);
        rgb(cr, 0x12051f, 0.55);
        cairo_fill(cr);
        centredText(cr, "Bypassed", x0 + w / 2, y0 + h / 2 - 8, 11, true, 0xb9a6cc);
    }
}

// Samples one cycle of the chosen shape and draws it, then searches those same samples for the
// current position to place a dot on the curve. The position port gives a value but no phase, so
// the phase is worked back from the curve and the direction of motion.
void Pedal::drawShape(cairo_t* cr, const View& view)
{
    const PicturePorts& ports = fLayout.ports;
    auto port = [&](int index, float fallback) {
        return index >= 0 && size_t(index) < fValues.size() ? fValues[index] : fallback;
    };
    const int shapeIndex =
        std::clamp(int(std::lround(port(ports.shape, 0))), 0, VornaSweep::shapeCount - 1);
    // The clamp above keeps the number within the known shapes, so the cast yields one of them.
    const auto shape = static_cast<VornaSweep::Shape>(shapeIndex);
    // The ports hold percent, travelFor gets fractions: the fallbacks of 50 and 100 become 0.5 and
    // 1.0.
    const VornaSweep::Travel travel =
        VornaSweep::travelFor(port(ports.centre, 50.0f) / 100.0, port(ports.depth, 100.0f) / 100.0);
    // The inset leaves room for the 6-pixel glow and the dot's radius of 5 where the curve touches
    // 0 or 1.
    const double x0 = view.x + 6, y0 = view.y + 6, w = view.width - 12, h = view.height - 12;

    // One cycle of what the sweep puts out: the shape, placed in its travel.
    constexpr int points = 256;
    float samples[points + 1];
    for (int i = 0; i <= points; ++i)
        samples[i] = VornaSweep::shapeValue(shape, double(i) / points);
    // The last point is the cycle's end, not the next one's start.
    if (shape == VornaSweep::Shape::RampUp)
        samples[points] = 1.0f;
    else if (shape == VornaSweep::Shape::RampDown)
        samples[points] = 0.0f;
    // Done after the end point is corrected, because the 1 and 0 set there are values of the bare
    // shape, before centre and depth apply.
    VornaSweep::placeInTravel(shape, travel, samples, points + 1);

    for (int k = 1; k < 4; ++k) {
        cairo_move_to(cr, std::round(x0 + w * k / 4) + 0.5, view.y);
        cairo_line_to(cr, std::round(x0 + w * k / 4) + 0.5, view.y + view.height);
    }
    cairo_move_to(cr, view.x, std::round(y0 + h / 2) + 0.5);
    cairo_line_to(cr, view.x + view.width, std::round(y0 + h / 2) + 0.5);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_stroke(cr);

    auto yOf = [&](double v) { return y0 + h * (1.0 - v); };
    cairo_new_path(cr);
    for (int i = 0; i <= points; ++i)
        cairo_line_to(cr, x0 + w * i / points, yOf(samples[i]));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 6);
    rgb(cr, 0xff7a1f, 0.35);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2);
    rgb(cr, 0xffb347);
    cairo_stroke(cr);

    // Without a position port the picture is the curve alone.
    if (ports.position < 0)
        return;
    // Where the sweep is: its output value, at the place in the cycle where the
    // shape has it, on the half that the sweep's motion says (rising or falling).
    const double position = port(ports.position, 0.0f);
    int best = -1;
    double bestMiss = 1e9;
    // The first pass accepts segments that run the way the sweep last moved, or flat ones. The
    // second takes either direction and runs when the first found none, as when a jump back has
    // just set the direction to falling while the curve at that value rises.
    for (int pass = 0; pass < 2 && best < 0; ++pass)
        for (int i = 0; i < points; ++i) {
            const double a = samples[i], b = samples[i + 1];
            // Both ends count, so a position equal to a sample is found; the two forms cover
            // rising and falling segments.
            const bool crosses =
                (a <= position && position <= b) || (b <= position && position <= a);
            if (!crosses)
                continue;
            const bool rising = b > a;
            if (pass == 0 && rising != fRising && a != b)
                continue;
            // Of several segments that hold the position, the one whose middle is nearest wins. On
            // a tie the earliest stays, so on a flat curve that is the first one.
            const double miss = std::fabs(0.5 * (a + b) - position);
            if (miss < bestMiss) {
                bestMiss = miss;
                best = i;
            }
        }
    // If no segment holds the position, for example because it lies outside the travel, the dot
    // stays at the left edge at its own height.
    double phase = 0.0;
    if (best >= 0) {
        const double a = samples[best], b = samples[best + 1];
        // Interpolates within the segment: a position halfway between the ends of segment 64 gives
        // 64.5 / 256, about 0.252 of the cycle. A flat segment would divide by zero, so its middle
        // is used.
        phase = (best + (b != a ? (position - a) / (b - a) : 0.5)) / points;
    }
    const double px = x0 + w * phase, py = yOf(position);
    cairo_move_to(cr, view.x, std::round(py) + 0.5);
    cairo_line_to(cr, view.x + view.width, std::round(py) + 0.5);
    cairo_set_source_rgba(cr, 1, 0.95, 0.75, 0.25);
    cairo_stroke(cr);
    cairo_arc(cr, px, py, 5, 0, 2 * pi);
    rgb(cr, 0xff8a2a);
    cairo_fill(cr);
    cairo_arc(cr, px, py, 2.5, 0, 2 * pi);
    rgb(cr, 0xfff2c0);
    cairo_fill(cr);
}

} // namespace VornaUi
