// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The phaser as a framework plugin: identity, parameter mapping onto the engine,
// and bypass gating once the engine's own fade-out has finished.
#pragma once

#include "dsp/VornaPhaserDsp.hpp"
#include "framework/Plugin.hpp"

class PhaserPlugin : public Framework::Plugin
{
public:
    PhaserPlugin();
    ~PhaserPlugin() override;

    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    int64_t getUniqueId() const override;

    void initParameter(uint32_t index, Framework::Parameter& parameter) override;
    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;

    void activate() override;
    void run(const float** inputs, float** outputs, uint32_t frames) override;
    void sampleRateChanged(double newSampleRate) override;

    bool isFullyBypassed() const noexcept { return fFullyBypassed; }

private:
    VornaPhaserDsp fDsp;
    bool fFullyBypassed;
};
