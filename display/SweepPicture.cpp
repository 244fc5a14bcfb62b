// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "display/Pictures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VornaDisplay {

namespace {

// Draws one cycle of a sweep's wave, filled below, and marks the present output with an upright
// line and a dot. Shape and travel are first brought into range; then one sample per column is
// computed, placed in the travel and mapped to a height by yOf. Area and curve share those
// heights, while the dot takes its column from the cycle and its height from the position, so it
// need not lie on the curve.
constexpr Colour background{0x12, 0x05, 0x1f};
constexpr Colour grid{0x2f, 0x29, 0x36};
constexpr Colour wave{0xff, 0xb3, 0x47};
constexpr Colour waveArea{0xff, 0xb3, 0x47, 48};
constexpr Colour cursor{0xff, 0xd8, 0x4a, 110};
constexpr Colour dot{0xff, 0xd8, 0x4a};

double fraction(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    return std::clamp(value - std::floor(value), 0.0, 1.0);
}

} // namespace

void drawSweep(Canvas& canvas, const SweepView& view)
{
    const int w = canvas.width(), h = canvas.height();
    const int shape = std::clamp(int(view.shape), 0, VornaSweep::shapeCount - 1);
    VornaSweep::Travel travel;
    if (std::isfinite(view.travel.low) && std::isfinite(view.travel.high)) {
        travel.low = std::clamp(view.travel.low, 0.0, 1.0);
        // Held at or above low: a travel from 0.75 to 0.25 becomes 0.75 at both ends.
        travel.high = std::clamp(view.travel.high, travel.low, 1.0);
    }
    const double stroke = std::clamp(w / 150.0, 1.0, 4.0);
    const double radius = std::clamp(h / 10.0, 1.5, 8.0);
    // Positions 0 at the bottom, 1 at the top, clear of the dot's edge.
    const double margin = std::min(radius, h / 4.0);
    const auto yOf = [&](double position) {
        // With h = 100 the margin is 8, and position 0.25 gives 8 + 0.75 * 84 = 71.
        return margin + (1.0 - std::clamp(position, 0.0, 1.0)) * (h - 2.0 * margin);
    };

    canvas.fill(background);
    const double thin = std::clamp(w / 300.0, 1.0, 3.0);
    for (double p : {0.0, 0.5, 1.0})
        canvas.line({0.0, yOf(p)}, {double(w), yOf(p)}, thin, grid);

    // The samples the output writes through one cycle, one per column.
    const size_t columns = static_cast<size_t>(w);
    std::vector<float> samples(columns);
    for (int x = 0; x < w; ++x)
        samples[size_t(x)] = VornaSweep::shapeValue(VornaSweep::Shape(shape), (x + 0.5) / w);
    VornaSweep::placeInTravel(VornaSweep::Shape(shape), travel, samples.data(), samples.size());
    std::vector<double> top(columns);
    std::vector<Point> curve(columns);
    for (int x = 0; x < w; ++x) {
        top[size_t(x)] = yOf(samples[size_t(x)]);
        curve[size_t(x)] = {x + 0.5, top[size_t(x)]};
    }
    canvas.fillUnder(top.data(), double(h), waveArea);
    canvas.polyline(curve.data(), curve.size(), stroke, wave);

    // A cycle of 1 wraps to the left edge, while a position past 1 is held at the top by yOf.
    const double x = fraction(view.cycle) * w;
    const double position = std::isfinite(view.position) ? view.position : 0.0;
    canvas.line({x, 0.0}, {x, double(h)}, thin, cursor);
    canvas.disc({x, yOf(position)}, radius, dot);
}

} // namespace VornaDisplay
