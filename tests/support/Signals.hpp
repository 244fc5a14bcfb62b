// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The signals of the tests, fuzzers and benchmarks: one pseudo-random
// generator, noise from it, and the sweep positions the engine reads.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Signals {

// The one pseudo-random generator: a 32-bit linear congruential generator
// (Numerical Recipes' constants), cheap enough for the audio loop of a soak
// and the same on every processor.
struct Prng
{
    uint32_t state;

    uint32_t next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // Uniform in [0, 1) from the top 24 bits.
    float unit() noexcept { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1) from all 32 bits.
    float bipolar() noexcept
    {
        return static_cast<float>(static_cast<int32_t>(next())) * (1.0f / 2147483648.0f);
    }
};

// Deterministic white noise in [-amplitude, amplitude), one stream per seed.
inline void fillNoise(std::vector<float>& out, uint32_t seed, float amplitude)
{
    Prng prng{seed * 2654435761u + 1u};
    for (float& x : out)
        x = amplitude * (2.0f * prng.unit() - 1.0f);
}

inline std::vector<float> noise(size_t n, uint32_t seed, float amplitude = 0.5f)
{
    std::vector<float> out(n);
    fillNoise(out, seed, amplitude);
    return out;
}

// White noise in [-1, 1) sample by sample, for hosts that fill their own buffers.
class Noise
{
public:
    explicit Noise(uint32_t seed) : fPrng{seed | 1u} {}
    float next() noexcept { return fPrng.bipolar(); }
    void fill(float* out, uint32_t n) noexcept
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = next();
    }

private:
    Prng fPrng;
};

// A rising ramp of positions 0..1 at the given sweep rate.
inline std::vector<float> ramp(size_t n, double sweepHz, double rateHz)
{
    std::vector<float> out(n);
    for (size_t k = 0; k < n; ++k) {
        double phase = k * sweepHz / rateHz;
        out[k] = static_cast<float>(phase - std::floor(phase));
    }
    return out;
}

// A triangle of positions 0..1 at the given sweep rate (never quite reaching 1).
inline std::vector<float> triangle(size_t n, double sweepHz, double rateHz)
{
    std::vector<float> out(n);
    for (size_t k = 0; k < n; ++k) {
        double phase = k * sweepHz / rateHz;
        double f = phase - std::floor(phase);
        out[k] = static_cast<float>(std::fmin(f < 0.5 ? 2 * f : 2 - 2 * f, 0.99999994));
    }
    return out;
}

// Positions that jump anywhere in [0, 1) from one sample to the next.
inline std::vector<float> jumps(size_t n, uint32_t seed)
{
    std::vector<float> out = noise(n, seed, 0.5f);
    for (float& x : out)
        x += 0.5f;
    return out;
}

// A ramp of `step` per sample into out, continuing from position and wrapping at 1.
inline void fillRamp(float* out, uint32_t n, float& position, float step)
{
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = position;
        position += step;
        if (position >= 1.0f)
            position -= 1.0f;
    }
}

} // namespace Signals
