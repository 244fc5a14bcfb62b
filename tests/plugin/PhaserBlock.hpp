// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// One block of test audio for the phaser: continuous tones on the left and right,
// a 1 Hz sweep ramp on the third input, and outputs prefilled with a marker.
#pragma once

#include "framework/PluginInternal.hpp"
#include "plugin/PhaserPlugin.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

class PhaserBlock
{
public:
    explicit PhaserBlock(uint32_t frames = 4800, double sampleRate = 48000.0)
        : fFrames(frames), fRate(sampleRate), fLeft(frames), fRight(frames), fSweep(frames),
          fOutLeft(frames), fOutRight(frames)
    {
    }

    // Fills the inputs for the next stretch of time (the signal continues across calls).
    void next()
    {
        for (uint32_t i = 0; i < fFrames; ++i, ++fPosition) {
            const double t = static_cast<double>(fPosition) / fRate;
            fLeft[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * t));
            fRight[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 660.0 * t));
            fSweep[i] = static_cast<float>(t - std::floor(t));
        }
        for (uint32_t i = 0; i < fFrames; ++i)
            fOutLeft[i] = fOutRight[i] = 123.0f;
    }

    void fillSweep(float value)
    {
        for (float& s : fSweep)
            s = value;
    }

    void run(Framework::Plugin& plugin)
    {
        const float* inputs[3] = {fLeft.data(), fRight.data(), fSweep.data()};
        float* outputs[2] = {fOutLeft.data(), fOutRight.data()};
        plugin.run(inputs, outputs, fFrames);
    }

    void run(Framework::PluginAdapter& adapter)
    {
        const float* inputs[3] = {fLeft.data(), fRight.data(), fSweep.data()};
        float* outputs[2] = {fOutLeft.data(), fOutRight.data()};
        adapter.run(inputs, outputs, fFrames);
    }

    // Next stretch of input, then one run.
    void step(Framework::Plugin& plugin)
    {
        next();
        run(plugin);
    }

    // Output equals input sample for sample on both channels.
    bool copied() const { return fOutLeft == fLeft && fOutRight == fRight; }

    const std::vector<float>& outLeft() const { return fOutLeft; }
    const std::vector<float>& outRight() const { return fOutRight; }

private:
    uint32_t fFrames;
    double fRate;
    uint64_t fPosition = 0;
    std::vector<float> fLeft, fRight, fSweep, fOutLeft, fOutRight;
};
