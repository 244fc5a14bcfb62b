// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "display/Pictures.hpp"

#include "dsp/VornaPhaserDsp.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VornaDisplay {

namespace {

// The house colours of the pedals.
constexpr Colour background{0x12, 0x05, 0x1f};
constexpr Colour grid{0x2f, 0x29, 0x36};
constexpr Colour left{0xff, 0xb3, 0x47};
constexpr Colour leftArea{0xff, 0xb3, 0x47, 56};
constexpr Colour right{0xff, 0x8a, 0x2a, 200};
constexpr Colour centre{0xff, 0xd8, 0x4a, 120};
// How much of its light a bypassed picture keeps, of 256.
constexpr int bypassedLevel = 90;

// A control as the engine takes it: its default when it is no number, within its range.
float ranged(float value, uint32_t parameter)
{
    const VornaPhaserDsp::ParameterRange* range = VornaPhaserDsp::parameterRange(parameter);
    if (range == nullptr)
        return std::isfinite(value) ? value : 0.0f;
    // Infinity counts as no number here and gives the default, not the end of the range.
    return std::isfinite(value) ? std::clamp(value, range->min, range->max) : range->def;
}

double xOfHz(double hz, int width)
{
    // Equal ratios take equal widths: 1000 Hz lies log(50) / log(1000) = 0.566 of the way, x = 170
    // at width 300. Below lowestHz x is negative.
    return std::log(hz / lowestHz) / std::log(highestHz / lowestHz) * width;
}

double yOfDb(double db, int height)
{
    // 0 dB lies 18 / 48 of the way down, y = 60 at height 160. The clamp lets a level run 1 dB
    // past either end, so a curve beyond the scale goes slightly outside the picture.
    return (topDb - std::clamp(db, bottomDb - 1.0, topDb + 1.0)) / (topDb - bottomDb) * height;
}

} // namespace

void drawPhaser(Canvas& canvas, const PhaserView& view)
{
    const int w = canvas.width(), h = canvas.height();
    const bool bypassed = view.settings.bypass > 0.5f;
    PhaserSettings s;
    s.bypass = 0.0f; // the picture shows what the phaser does when it is on
    // The indices must match those PhaserResponse uses for the same settings.
    s.color = ranged(view.settings.color, 1);
    s.feedbackDepth = ranged(view.settings.feedbackDepth, 2);
    s.feedbackHpfCutoff = ranged(view.settings.feedbackHpfCutoff, 3);
    s.mix = ranged(view.settings.mix, 4);
    s.stereoPhase = ranged(view.settings.stereoPhase, 5);
    double position = std::isfinite(view.position) ? view.position : 0.0;
    // Wraps into one cycle: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    position -= std::floor(position);
    const double rate =
        std::isfinite(view.sampleRate) && view.sampleRate >= 1.0 ? view.sampleRate : 48000.0;
    const PhaserResponse response(s, position, rate);

    canvas.fill(background);
    const double thin = std::clamp(w / 300.0, 1.0, 3.0);
    for (double hz : {100.0, 1000.0, 10000.0}) {
        const double x = xOfHz(hz, w);
        canvas.line({x, 0.0}, {x, double(h)}, thin, grid);
    }
    const double zero = yOfDb(0.0, h);
    canvas.line({0.0, zero}, {double(w), zero}, thin, grid);

    // Column by column, up to the highest frequency the rate carries.
    const size_t columns = static_cast<size_t>(w);
    // Columns the loop below does not reach keep the bottom edge, where fillUnder paints nothing.
    std::vector<double> top(columns, double(h));
    std::vector<Point> leftCurve, rightCurve;
    leftCurve.reserve(columns);
    rightCurve.reserve(columns);
    bool channelsDiffer = false;
    for (int x = 0; x < w; ++x) {
        const double cx = x + 0.5;
        const double hz = lowestHz * std::pow(highestHz / lowestHz, cx / w);
        // Both curves end here: at a rate of 8000 they stop at 4000 Hz, 0.77 of the width.
        if (hz >= rate / 2.0)
            break;
        const double l = response.gainDb(0, hz), r = response.gainDb(1, hz);
        // One column more than 0.05 dB apart is enough to have the right curve drawn whole.
        channelsDiffer = channelsDiffer || std::fabs(l - r) > 0.05;
        top[size_t(x)] = yOfDb(l, h);
        leftCurve.push_back({cx, top[size_t(x)]});
        rightCurve.push_back({cx, yOfDb(r, h)});
    }
    canvas.fillUnder(top.data(), double(h), leftArea);
    const double allpass = response.allpassHz(0);
    if (std::isfinite(allpass) && allpass > 0.0) {
        const double x = xOfHz(allpass, w);
        canvas.line({x, 0.0}, {x, double(h)}, thin, centre);
    }
    const double stroke = std::clamp(w / 150.0, 1.0, 4.0);
    // The right curve goes first and thinner, so the left one stays on top where they meet.
    if (channelsDiffer)
        canvas.polyline(rightCurve.data(), rightCurve.size(), stroke * 0.75, right);
    canvas.polyline(leftCurve.data(), leftCurve.size(), stroke, left);
    // Comes last, since dim scales the pixels already drawn.
    if (bypassed)
        canvas.dim(bypassedLevel);
}

} // namespace VornaDisplay
