// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The three pedals: their controls as the plugins' Turtle declares them (index,
// range, default, unit), placed as on the MOD pedals, with a window of pictures
// that the desktop has room for.
#include "ui/Pedal.hpp"

#include <cstring>

namespace VornaUi {

namespace {

// The ext phaser's controls at their indices; Vorna phaser has the same ones.
std::vector<Control> phaserControls(double colorX, double colorY, const double knobX[4],
                                    const double knobY[4])
{
    return {
        {6, Kind::Switch, "Color", 0, 1, 1, "", false, true, {}, colorX, colorY},
        {7, Kind::Knob, "Feedback depth", 0, 99, 75, "%", false, true, {}, knobX[0], knobY[0]},
        {8, Kind::Knob, "Fb bass cut", 10, 5000, 500, "Hz", true, false, {}, knobX[1], knobY[1]},
        {9, Kind::Knob, "Dry/wet mix", 0, 100, 50, "%", false, true, {}, knobX[2], knobY[2]},
        {10,
         Kind::Knob,
         "Stereo phase",
         -180,
         180,
         0,
         "\xc2\xb0",
         false,
         true,
         {},
         knobX[3],
         knobY[3]},
    };
}

// Where the pictures read the ext phaser's controls; Vorna phaser has them
// at the same indices.
void setPhaserPorts(PicturePorts& ports)
{
    ports.bypass = 5;
    ports.color = 6;
    ports.feedbackDepth = 7;
    ports.feedbackHpfCutoff = 8;
    ports.mix = 9;
    ports.stereoPhase = 10;
}

// Vorna sweep's seven controls, from `first` (Shape) on.
std::vector<Control> sweepControls(uint32_t first, double shapeX, double syncX, double listY,
                                   const double knobX[5], const double knobY[5])
{
    return {
        {first,
         Kind::List,
         "Shape",
         0,
         3,
         0,
         "",
         false,
         true,
         {"Ramp up", "Ramp down", "Triangle", "Sine"},
         shapeX,
         listY},
        {first + 1, Kind::List, "Sync", 0, 1, 0, "", false, true, {"Tempo", "Free"}, syncX, listY},
        {first + 2,
         Kind::Knob,
         "Beats",
         0.25f,
         64,
         4,
         "beats",
         true,
         false,
         {},
         knobX[0],
         knobY[0]},
        {first + 3, Kind::Knob, "Rate", 0.01f, 20, 0.5f, "Hz", true, false, {}, knobX[1], knobY[1]},
        {first + 4,
         Kind::Knob,
         "Phase",
         0,
         360,
         0,
         "\xc2\xb0",
         false,
         false,
         {},
         knobX[2],
         knobY[2]},
        {first + 5, Kind::Knob, "Centre", 0, 100, 50, "%", false, false, {}, knobX[3], knobY[3]},
        {first + 6, Kind::Knob, "Depth", 0, 100, 100, "%", false, false, {}, knobX[4], knobY[4]},
    };
}

Layout extPhaser()
{
    Layout l;
    l.uri = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui";
    l.title = "Vorna phaser stereo ext";
    l.width = 360;
    l.height = 560;
    l.bodyTop = 0x5a1f93;
    l.bodyBottom = 0x260a48;
    l.portCount = 11;
    const double knobX[4] = {50, 210, 50, 210}, knobY[4] = {262, 262, 360, 360};
    l.controls = phaserControls(156, 302, knobX, knobY);
    l.controls.push_back({5, Kind::Footswitch, "Bypass", 0, 1, 1, "", false, true, {}, 147, 478});
    // No position comes out of this plugin (its sweep comes in as audio), so
    // its picture shows the notches' whole travel: every position from 0 to
    // 0.5, which covers the phaser's range once.
    l.views = {{Picture::ResponseTravel, 20, 96, 320, 150}};
    setPhaserPorts(l.ports);
    return l;
}

Layout vornaPhaser()
{
    Layout l;
    l.uri = "http://vorna-audio.org/lv2/vorna-phaser#ui";
    l.title = "Vorna phaser";
    l.width = 560;
    l.height = 680;
    l.bodyTop = 0x5a1f93;
    l.bodyBottom = 0x3a0a26;
    l.portCount = 19;
    const double knobX[4] = {105, 211, 317, 423}, knobY[4] = {228, 228, 228, 228};
    l.controls = phaserControls(37, 236, knobX, knobY);
    const double sweepX[5] = {30, 130, 230, 330, 430}, sweepY[5] = {456, 456, 456, 456, 456};
    auto sweep = sweepControls(11, 32, 412, 350, sweepX, sweepY);
    l.controls.insert(l.controls.end(), sweep.begin(), sweep.end());
    l.controls.push_back({5, Kind::Footswitch, "Bypass", 0, 1, 1, "", false, true, {}, 247, 596});
    l.views = {{Picture::ResponseAtPosition, 16, 72, 528, 140},
               {Picture::SweepShape, 164, 370, 232, 60}};
    l.panels = {{16, 218, 528, 112}, {16, 340, 528, 222}};
    setPhaserPorts(l.ports);
    l.ports.shape = 11;
    l.ports.centre = 16;
    l.ports.depth = 17;
    l.ports.position = 18;
    return l;
}

Layout vornaSweep()
{
    Layout l;
    l.uri = "http://vorna-audio.org/lv2/vorna-sweep#ui";
    l.title = "Vorna sweep";
    l.width = 340;
    l.height = 460;
    l.bodyTop = 0x8a1f45;
    l.bodyBottom = 0x3a0a26;
    l.portCount = 10;
    const double knobX[5] = {20, 120, 220, 70, 170}, knobY[5] = {250, 250, 250, 346, 346};
    l.controls = sweepControls(2, 30, 194, 150, knobX, knobY);
    // No footswitch: the sweep has no enabled port to switch.
    l.views = {{Picture::SweepShape, 24, 72, 292, 68}};
    l.ports.shape = 2;
    l.ports.centre = 7;
    l.ports.depth = 8;
    l.ports.position = 9;
    return l;
}

} // namespace

const std::vector<const Layout*>& layouts()
{
    static const Layout ext = extPhaser(), phaser = vornaPhaser(), sweep = vornaSweep();
    static const std::vector<const Layout*> all = {&phaser, &ext, &sweep};
    return all;
}

const Layout* layoutFor(const char* uiUri)
{
    if (!uiUri)
        return nullptr;
    for (const Layout* layout : layouts())
        if (std::strcmp(layout->uri, uiUri) == 0)
            return layout;
    return nullptr;
}

} // namespace VornaUi
