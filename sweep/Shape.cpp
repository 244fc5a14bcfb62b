// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "sweep/Shape.hpp"

#include <cmath>

namespace VornaSweep {

namespace {

constexpr double twoPi = 6.283185307179586;
// Below 2^31 in magnitude a position's whole cycles fit an int32_t; below 2^53
// a frame number counts up in a double without rounding.
constexpr double int32Bound = 2147483648.0;
constexpr uint64_t exactFrames = uint64_t(1) << 53;

// The shape at `p`, within 0..1.
inline float valueInCycle(Shape shape, double p)
{
    switch (shape) {
    case Shape::RampUp:
        return float(p);
    case Shape::RampDown:
        return float(1.0 - p);
    case Shape::Triangle:
        return float(p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p);
    case Shape::Sine:
        // Raised cosine: starts at 0 like the other shapes, so a phase offset
        // means the same thing whatever the shape.
        return float(0.5 - 0.5 * std::cos(twoPi * p));
    }
    return 0.0f;
}

// What renderShape does per frame while every position is below 2^31 and every
// frame number below 2^53. On 32-bit Arm a 64-bit frame number becomes a double
// through a library call, and so does floor: the frame counts up in a double
// instead, and the whole cycles come through an int32_t. Both are exact, so
// each frame is bit for bit shapeValue's. The shape is a template argument, so
// no frame tests it.
template <Shape shape>
void renderInRange(double phase, double origin, double cyclesPerFrame, double frame, float* out,
                   uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, frame += 1.0) {
        const double c = phase + (origin + frame * cyclesPerFrame);
        const double whole = double(int32_t(c)); // toward zero
        // c - floor(c): one more cycle for a negative fraction. The 0.0 added
        // otherwise turns c = -0.0 into the +0.0 that c - floor(c) gives.
        out[i] = valueInCycle(shape, (c - whole) + (c < whole ? 1.0 : 0.0));
    }
}

void renderInRange(Shape shape, double phase, double origin, double cyclesPerFrame, double frame,
                   float* out, uint32_t count)
{
    switch (shape) {
    case Shape::RampUp:
        return renderInRange<Shape::RampUp>(phase, origin, cyclesPerFrame, frame, out, count);
    case Shape::RampDown:
        return renderInRange<Shape::RampDown>(phase, origin, cyclesPerFrame, frame, out, count);
    case Shape::Triangle:
        return renderInRange<Shape::Triangle>(phase, origin, cyclesPerFrame, frame, out, count);
    case Shape::Sine:
        return renderInRange<Shape::Sine>(phase, origin, cyclesPerFrame, frame, out, count);
    }
}

// The phaser's shape table from row 0 to row 64, the half over which it falls
// from the top of its range (1) to the bottom (0); rows 65 to 127 mirror rows
// 63 to 1. The engine fills it at init from 1 - sin(m * 2.693442) * 1.0256411
// in single precision; the sweep tests hold these rows to that formula.
constexpr float phaserRows[65] = {
    1.0f,          0.978419542f,  0.956848621f,  0.935296774f,   0.913773596f,     0.892288625f,
    0.870851338f,  0.849471211f,  0.828157723f,  0.806920409f,   0.785768509f,     0.76471144f,
    0.743758619f,  0.722919226f,  0.702202499f,  0.681617618f,   0.661173761f,     0.640879869f,
    0.620745063f,  0.600778103f,  0.58098793f,   0.561383307f,   0.541972876f,     0.522765219f,
    0.503768921f,  0.484992296f,  0.466443717f,  0.448131382f,   0.430063337f,     0.412247807f,
    0.394692361f,  0.377404988f,  0.360393286f,  0.343664736f,   0.327226818f,     0.311086774f,
    0.295251817f,  0.27972886f,   0.264524847f,  0.24964644f,    0.235100269f,     0.220892787f,
    0.207030341f,  0.193518907f,  0.180364564f,  0.167573154f,   0.155150324f,     0.143101573f,
    0.131432265f,  0.120147422f,  0.109252244f,  0.0987514332f,  0.0886496976f,    0.0789514408f,
    0.0696609989f, 0.0607825369f, 0.0523198992f, 0.044276882f,   0.0366570204f,    0.0294636879f,
    0.0227000583f, 0.0163691901f, 0.0104738316f, 0.00501661282f, -8.10776015e-08f,
};
constexpr int phaserHalfRows = 64;

// The way back from a fraction of the range to a position, without a search:
// each row's distance to the next, inverted, and for each 1/256 of the range the
// last row at or above the top of that part. Rows lie further apart than
// 1/256, so the row of a fraction within a part is that one or the next.
constexpr int fractionParts = 256;
struct Inverse
{
    double perFraction[phaserHalfRows];
    uint8_t rowAbove[fractionParts];
    bool rowsApart = true;
};

constexpr Inverse makeInverse()
{
    Inverse inverse{};
    for (int row = 0; row < phaserHalfRows; ++row) {
        const double apart = double(phaserRows[row]) - double(phaserRows[row + 1]);
        inverse.perFraction[row] = 1.0 / apart;
        inverse.rowsApart = inverse.rowsApart && apart > 1.0 / fractionParts;
    }
    for (int part = 0; part < fractionParts; ++part) {
        const double top = double(part + 1) / fractionParts;
        int row = 0;
        while (row + 1 < phaserHalfRows && phaserRows[row + 1] >= top)
            ++row;
        inverse.rowAbove[part] = uint8_t(row);
    }
    return inverse;
}

constexpr Inverse inverse = makeInverse();
static_assert(inverse.rowsApart, "a part of the range may span more than two rows");

} // namespace

double rangeFraction(double position)
{
    // The table is symmetric, so the half from 0 to 0.5 reads every position.
    const double folded = position <= 0.5 ? position : 1.0 - position;
    const double x = (folded > 0.0 ? folded : 0.0) * 128.0;
    const int row = x < phaserHalfRows ? int(x) : phaserHalfRows - 1;
    return phaserRows[row] + (x - row) * double(phaserRows[row + 1] - phaserRows[row]);
}

double positionForFraction(double fraction)
{
    const double f = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
    // The last row at or above f. The rows fall from 1 to just below 0, so one
    // lies at or above any f, and row 64 never does.
    const int part = f < 1.0 ? int(f * fractionParts) : fractionParts - 1;
    int row = inverse.rowAbove[part];
    row += int(phaserRows[row + 1] >= f); // added, not branched on: either way is as likely
    return (row + (phaserRows[row] - f) * inverse.perFraction[row]) / 128.0;
}

Travel travelFor(double centre, double depth)
{
    const double low = centre - 0.5 * depth, high = centre + 0.5 * depth;
    return {low < 0.0 ? 0.0 : low, high > 1.0 ? 1.0 : high};
}

void placeInTravel(Shape shape, const Travel& travel, float* samples, size_t count)
{
    if (travel.full() || samples == nullptr)
        return;
    // The positions that the phaser reads within a narrowed travel lie in two
    // stretches apart, one on each half of the cycle. The output keeps to one,
    // so that it never jumps: the phaser's right channel reads it moved on by
    // the stereo phase, and would jump with it. Ramp down takes the other half,
    // so that its output stays one minus Ramp up's, as over the whole range.
    const bool otherHalf = shape == Shape::RampDown;
    const double span = travel.high - travel.low;
    for (size_t i = 0; i < count; ++i) {
        const double p = positionForFraction(travel.low + span * rangeFraction(samples[i]));
        samples[i] = float(otherHalf ? 1.0 - p : p);
    }
}

double rateFromTempo(double bpm, double beatsPerCycle)
{
    return bpm / 60.0 / beatsPerCycle;
}

float shapeValue(Shape shape, double cyclePhase)
{
    return valueInCycle(shape, cyclePhase - std::floor(cyclePhase));
}

void renderShape(Shape shape, double phase, double origin, double cyclesPerFrame,
                 uint64_t firstFrame, float* out, uint32_t count)
{
    if (out == nullptr || count == 0)
        return;
    const uint64_t lastFrame = firstFrame + (count - 1);
    // Each step of the position is monotonic in the frame, so the positions
    // between the first and the last frame's lie between theirs.
    const double first = phase + (origin + double(firstFrame) * cyclesPerFrame);
    const double last = phase + (origin + double(lastFrame) * cyclesPerFrame);
    if (lastFrame < exactFrames && firstFrame <= lastFrame && std::fabs(first) < int32Bound &&
        std::fabs(last) < int32Bound) {
        renderInRange(shape, phase, origin, cyclesPerFrame, double(firstFrame), out, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        out[i] = shapeValue(shape, phase + (origin + double(firstFrame + i) * cyclesPerFrame));
}

} // namespace VornaSweep
