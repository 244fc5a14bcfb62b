// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// One plugin's UI as a pedal in the house style of the MOD pedals: its controls
// (knobs, a switch, lists, the footswitch), its window of pictures, and what a
// pointer does to them. It knows ports by index alone; the LV2 side gives it the
// host's values and takes its changes (ui/Lv2Ui.cpp).
#pragma once

#include "window/Window.hpp"

#include <cstdint>
#include <vector>

namespace VornaUi {

enum class Kind
{
    Knob,
    Switch,     // a toggle: Color
    List,       // an enumeration: each option a row, a click picks it
    Footswitch, // lv2_enabled, with its light
};

struct Control
{
    uint32_t port;
    Kind kind;
    const char* label;
    float minimum, maximum, defaultValue;
    const char* unit; // shown after the value: "%", "Hz", ...
    bool logarithmic;
    bool integer;
    std::vector<const char*> options; // a list's rows, values 0, 1, ...
    double x, y;                      // top left of its box, in the pedal's pixels
};

enum class Picture
{
    ResponseAtPosition, // the response at the sweep's position (a position output)
    ResponseTravel,     // the response over the notches' travel (no position output)
    SweepShape,         // the shape with the position running through it
};

struct View
{
    Picture picture;
    double x, y, width, height;
};

struct Rect
{
    double x, y, width, height;
};

// Which ports the pictures read; -1 for none.
struct PicturePorts
{
    int bypass = -1, color = -1, feedbackDepth = -1, feedbackHpfCutoff = -1, mix = -1,
        stereoPhase = -1;
    int shape = -1, centre = -1, depth = -1;
    int position = -1; // an output
};

struct Layout
{
    const char* uri; // the UI's
    const char* title;
    int width, height; // at scale 1
    // The enclosure's colours, top and bottom, as 0xRRGGBB.
    uint32_t bodyTop, bodyBottom;
    uint32_t portCount;
    std::vector<Control> controls;
    std::vector<View> views;
    std::vector<Rect> panels;
    PicturePorts ports;
};

// The three UIs' layouts, by the UI's URI; null for another.
const Layout* layoutFor(const char* uiUri);
const std::vector<const Layout*>& layouts();

// Where the changes go: to the host, with its touch notifications when it has them.
struct HostSide
{
    void* context = nullptr;
    void (*write)(void* context, uint32_t port, float value) = nullptr;
    void (*touch)(void* context, uint32_t port, bool grabbed) = nullptr;
};

class Pedal : public VornaWindow::Handler
{
public:
    Pedal(const Layout& layout, HostSide host, double scale, double sampleRate);

    // A value from the host: a control moves, the pictures follow. Ports out of
    // range and values that are no number are ignored.
    void setPortValue(uint32_t port, float value);
    float portValue(uint32_t port) const;
    const Layout& layout() const { return fLayout; }

    // The window's size at the host's scale.
    int scaledWidth() const;
    int scaledHeight() const;

    // VornaWindow::Handler
    void draw(cairo_t* cr, int width, int height) override;
    void pointer(const VornaWindow::Pointer& pointer) override;
    void scroll(double x, double y, int steps, bool shift) override;
    void resized(int width, int height) override;
    void closed() override { closedByUser = true; }

    // Set by every change that needs a redraw; the caller clears it.
    bool dirty = true;
    // The window manager closed the window; the caller clears it.
    bool closedByUser = false;

private:
    struct Placement
    {
        double scale = 1.0, x = 0.0, y = 0.0;
    };
    Placement placement() const;
    void toPedal(double x, double y, double& px, double& py) const;
    int controlAt(double px, double py) const;
    int listRowAt(const Control& control, double py) const;
    double normalised(const Control& control, float value) const;
    float fromNormalised(const Control& control, double norm) const;
    void change(int index, float value);
    void touch(int index, bool grabbed);

    void drawControl(cairo_t* cr, int index);
    void drawView(cairo_t* cr, const View& view);
    void drawResponse(cairo_t* cr, const View& view, bool travel);
    void drawShape(cairo_t* cr, const View& view);

    const Layout& fLayout;
    HostSide fHost;
    double fScale;
    double fSampleRate;
    int fWidth, fHeight; // the window's, in device pixels
    std::vector<float> fValues;

    // The control that a press took, and whether the pointer drags it.
    int fActive = -1;
    bool fDragging = false;
    bool fShowValue = false;
    double fDragY = 0.0;
    double fDragNorm = 0.0;
    // The sweep's last position and which way it went, so that a shape with two
    // places at one height (triangle, sine) puts the dot on the half it is on.
    float fLastPosition = 0.0f;
    bool fRising = true;
};

} // namespace VornaUi
