// The sweep shapes, shared by the vorna-sweep tool and the Vorna sweep plugin so
// that a file and the plugin give the same samples. One sweep cycle is one unit,
// so every shape stays within 0..1.
#pragma once

#include <cstdint>

namespace VornaSweep {

enum class Shape
{
    RampUp,   // 0 rising to 1: the phaser's own sweep, one pass per cycle
    RampDown, // 1 falling to 0: the same sweep run backwards
    Triangle, // 0 up to 1 at half a cycle, back to 0
    Sine,     // 0.5 - 0.5 cos(2 pi phase): starts at 0 and rises
};

inline constexpr int shapeCount = 4;

// Cycles per second for a cycle of `beatsPerCycle` beats at `bpm` beats per minute.
// Any class; no allocation.
double rateFromTempo(double bpm, double beatsPerCycle);

// The shape's value at `cyclePhase` (taken modulo 1). Any class; no allocation.
float shapeValue(Shape shape, double cyclePhase);

// Writes `count` frames of a sweep whose frame n sits at the cycle position
// `phase + (origin + n * cyclesPerFrame)`, n from `firstFrame` on, to `out`:
// bit for bit shapeValue of that position, frame by frame. Audio class, or not a
// host call; no allocation.
void renderShape(Shape shape, double phase, double origin, double cyclesPerFrame,
                 uint64_t firstFrame, float* out, uint32_t count);

} // namespace VornaSweep
