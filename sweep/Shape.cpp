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

} // namespace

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
