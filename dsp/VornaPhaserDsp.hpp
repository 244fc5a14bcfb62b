// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The phaser's sound: a four-stage allpass chain with feedback, swept by an
// external position signal (one cycle per unit). No host types in here.
#pragma once

#include <cstdint>

class VornaPhaserDsp
{
public:
    // The generated DSP object is held through this base and deleted through it.
    class BasicDsp
    {
    public:
        virtual ~BasicDsp() {}
    };

    struct ParameterRange
    {
        float def, min, max;
    };

    static constexpr uint32_t NumActives = 6;
    static constexpr uint32_t NumPassives = 1;

    // Shared by every engine; filled once per process by the first init().
    static float sweepTable[128];

    // Allocates the DSP object (may throw std::bad_alloc); parameters get their defaults.
    VornaPhaserDsp();
    ~VornaPhaserDsp();
    VornaPhaserDsp(const VornaPhaserDsp&) = delete;
    VornaPhaserDsp& operator=(const VornaPhaserDsp&) = delete;

    // Not real-time safe only in the sense that the first call fills the shared table.
    void init(float sampleRate);
    void clear();
    // Real-time safe. outLeft may be inLeft and outRight may be inRight.
    void process(const float* inLeft, const float* inRight, const float* sweep, float* outLeft,
                 float* outRight, int32_t count);

    float getParameter(uint32_t index) const;
    void setParameter(uint32_t index, float value);
    float getBypass() const;
    float getBypassMeter() const;

    static const char* parameterName(uint32_t index);
    static const char* parameterShortName(uint32_t index);
    static const char* parameterSymbol(uint32_t index);
    static const char* parameterUnit(uint32_t index);
    static const ParameterRange* parameterRange(uint32_t index);
    static bool parameterIsTrigger(uint32_t index);
    static bool parameterIsBoolean(uint32_t index);
    static bool parameterIsInteger(uint32_t index);
    static bool parameterIsLogarithmic(uint32_t index);

private:
    BasicDsp* fDsp;
};
