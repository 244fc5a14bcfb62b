#include "sweep/Shape.hpp"

#include <cmath>

namespace VornaSweep {

namespace {

constexpr double twoPi = 6.283185307179586;

} // namespace

double rateFromTempo(double bpm, double beatsPerCycle)
{
    return bpm / 60.0 / beatsPerCycle;
}

float shapeValue(Shape shape, double cyclePhase)
{
    const double p = cyclePhase - std::floor(cyclePhase);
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

} // namespace VornaSweep
