// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The sweep shapes, shared by the vorna-sweep tool and the Vorna sweep plugin so
// that a file and the plugin give the same samples. One sweep cycle is one unit,
// so every shape stays within 0..1. A travel narrows where the phaser puts its
// notches, by shaping those samples for the way the phaser reads them.
#pragma once

#include <cstddef>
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

// Where in the phaser's range the notches travel, as fractions of that range:
// 0 is its bottom, 1 its top. The phaser moves the allpass frequency's note
// linearly with its table's value, so a fraction is a place in notes.
struct Travel
{
    double low = 0.0;
    double high = 1.0;
    // The whole range: the samples pass as the shapes give them, bit for bit.
    bool full() const { return low <= 0.0 && high >= 1.0; }
};

// centre - depth / 2 to centre + depth / 2, both fractions of the range, cut at
// its ends; the caller gives values within 0..1. Any class; no allocation.
Travel travelFor(double centre, double depth);

// The fraction of its range at which the phaser puts the notches for a sweep
// position within 0..1: its shape table, interpolated as it reads it. Any class;
// no allocation.
double rangeFraction(double position);

// The position within 0..0.5 that the phaser reads as `fraction` of its range
// (clamped to 0..1). Any class; no allocation.
double positionForFraction(double fraction);

// Samples of a sweep of `shape` (each within 0..1), in place, made to travel
// within `travel`: each becomes a position that the phaser reads at the same
// place within `travel` as it reads the sample within the whole range, so the
// notches keep the rhythm and the curve of their motion. Nothing changes for a
// full travel. Audio class, or not a host call; no allocation.
void placeInTravel(Shape shape, const Travel& travel, float* samples, size_t count);

} // namespace VornaSweep
