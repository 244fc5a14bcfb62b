// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Sweep signals and settings shared by the engine's and the module's tests of
// the feedback loop: the settings of normal use, whose output must not change,
// and the fast sweeps that used to drive the loop into overflow.
#pragma once

#include "tests/support/Signals.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SweepCases {

enum class Shape
{
    ramp,     // rising 0..1
    triangle, // 0..1..0
    sine,     // 0.5 + 0.5 sin
    square,   // 0 and 0.5
    random,   // a new position in [0, 1) every sample
    audio,    // a full-scale sine, as if audio were routed to the sweep input
};

inline const char* name(Shape shape)
{
    static const char* const names[] = {"ramp", "triangle", "sine", "square", "random", "audio"};
    return names[static_cast<int>(shape)];
}

inline std::vector<float> sweep(Shape shape, double hz, double rate, size_t n, uint32_t seed = 1)
{
    std::vector<float> out(n);
    Signals::Prng prng{seed};
    const double pi = 3.14159265358979323846;
    for (size_t k = 0; k < n; ++k) {
        const double phase = static_cast<double>(k) * hz / rate;
        const double f = phase - std::floor(phase);
        double v = 0;
        switch (shape) {
        case Shape::ramp:
            v = f;
            break;
        case Shape::triangle:
            v = f < 0.5 ? 2 * f : 2 - 2 * f;
            break;
        case Shape::sine:
            v = 0.5 + 0.5 * std::sin(2 * pi * phase);
            break;
        case Shape::square:
            v = f < 0.5 ? 0.0 : 0.5;
            break;
        case Shape::random:
            v = static_cast<double>(prng.next() >> 8) / 16777216.0;
            break;
        case Shape::audio:
            v = std::sin(2 * pi * phase);
            break;
        }
        out[k] = static_cast<float>(v);
    }
    return out;
}

struct Setting
{
    double rate;
    float color, depth, cutoff, mix, phase;
    Shape shape;
    double sweepHz;
};

inline std::string describe(const Setting& s)
{
    return std::to_string(static_cast<int>(s.rate)) + " Hz, color " +
           std::to_string(static_cast<int>(s.color)) + ", depth " +
           std::to_string(static_cast<int>(s.depth)) + ", bass cut " +
           std::to_string(static_cast<int>(s.cutoff)) + ", mix " +
           std::to_string(static_cast<int>(s.mix)) + ", phase " +
           std::to_string(static_cast<int>(s.phase)) + ", " + name(s.shape) + " at " +
           std::to_string(s.sweepHz) + " Hz";
}

// Normal use: slow and medium sweeps of each shape, both Colors, shallow to
// deepest feedback, the lowest to the highest bass cut, 8 kHz to 192 kHz.
inline const std::vector<Setting>& normalUse()
{
    static const std::vector<Setting> settings = {
        {48000, 1, 75, 500, 50, 0, Shape::ramp, 0.25},
        {48000, 1, 99, 10, 50, 90, Shape::ramp, 0.25},
        {48000, 1, 99, 10, 50, 0, Shape::ramp, 5},
        {48000, 0, 99, 500, 100, 180, Shape::triangle, 5},
        {48000, 1, 50, 2000, 25, -90, Shape::sine, 1},
        {44100, 1, 99, 20, 50, 0, Shape::triangle, 0.5},
        {44100, 0, 0, 500, 50, 45, Shape::sine, 5},
        {96000, 1, 99, 10, 100, 0, Shape::sine, 5},
        {96000, 0, 75, 5000, 50, -180, Shape::ramp, 2},
        {192000, 1, 99, 10, 50, 90, Shape::ramp, 1},
        {192000, 0, 90, 100, 50, 0, Shape::triangle, 5},
        {8000, 1, 99, 10, 50, 0, Shape::ramp, 0.25},
        {8000, 1, 90, 500, 100, 90, Shape::sine, 5},
        {16000, 0, 99, 10, 50, 0, Shape::triangle, 1},
        {22050, 1, 99, 50, 50, 30, Shape::sine, 3},
    };
    return settings;
}

// The name a recorded output is kept under: kernel/compiler/processor. The
// kernels are compiled without contraction of a * b + c, so today a kernel
// gives the same bits with GCC and clang; the engine's set-up code around them
// is not, and on 64-bit Arm GCC fuses there.
inline std::string recordKey(const std::string& kernel)
{
#if defined(__clang__)
    const char* compiler = "clang";
#elif defined(__GNUC__)
    const char* compiler = "gcc";
#else
    const char* compiler = "other";
#endif
#if defined(__x86_64__)
    const char* processor = "x86_64";
#elif defined(__aarch64__)
    const char* processor = "aarch64";
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
    const char* processor = "armhf";
#else
    const char* processor = "other";
#endif
    return kernel + "/" + compiler + "/" + processor;
}

// 64-bit FNV-1a over the bits of both channels.
inline uint64_t hash(const std::vector<float>& left, const std::vector<float>& right)
{
    uint64_t h = 14695981039346656037ull;
    for (const std::vector<float>* channel : {&left, &right}) {
        for (float x : *channel) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int i = 0; i < 4; ++i) {
                h ^= (bits >> (8 * i)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

} // namespace SweepCases
