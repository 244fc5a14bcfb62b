// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The two pictures of the inline display, drawn on a canvas of any size: the
// phaser's response with its notches where the sweep has them now, and the
// sweep's wave with where it is now. Any value may be what a careless host
// sent; what cannot be drawn is drawn as the control's default. Not a host
// call; allocates (a column's worth of points).
#pragma once

#include "display/Canvas.hpp"
#include "dsp/PhaserResponse.hpp"
#include "sweep/Shape.hpp"

namespace VornaDisplay {

// The response axis: 20 Hz to 20 kHz, logarithmic; and the levels shown.
inline constexpr double lowestHz = 20.0, highestHz = 20000.0;
inline constexpr double topDb = 18.0, bottomDb = -30.0;

struct PhaserView
{
    PhaserSettings settings; // as the ports hold them, bypass included
    float position = 0.0f;   // the left channel's sweep position, 0..1
    double sampleRate = 48000.0;
};

// The response of the settings, bypassed or not, dimmed when bypassed: the
// picture says what the phaser does once it is switched on.
void drawPhaser(Canvas& canvas, const PhaserView& view);

struct SweepView
{
    VornaSweep::Shape shape = VornaSweep::Shape::RampUp;
    VornaSweep::Travel travel;
    float position = 0.0f; // the last sample written, 0..1
    double cycle = 0.0;    // where in its cycle that sample lies, 0..1
};

// One cycle of the wave as the output writes it (within its travel), and a dot
// where the output is now.
void drawSweep(Canvas& canvas, const SweepView& view);

// The picture's size for a host's width and height limit: the width (at most
// maxSide), a height of `aspect` times it rounded up, at most `maxHeight` and
// maxSide. False when there is nothing to draw on (a width or limit of 0).
inline constexpr uint32_t maxSide = 4096;
bool pictureSize(uint32_t width, uint32_t maxHeight, double aspect, int& w, int& h) noexcept;

} // namespace VornaDisplay
