// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The phaser's ports and parameters as the tests expect them, written once:
// the engine's parameter table (EngineTest checks the engine against it) and
// the eleven ports hosts see, whose control defaults are the host defaults:
// the enable port on where the engine's bypass is off.
#pragma once

#include <cstdint>

namespace PhaserPorts {

// The engine's parameters by index; the last is the passive bypass meter.
struct Parameter
{
    const char *name, *shortName, *symbol, *unit;
    float def, min, max;
    bool isBoolean, isInteger, isLogarithmic;
};
constexpr uint32_t parameterCount = 7;
constexpr Parameter parameters[parameterCount] = {
    {"Bypass", "", "bypass", "", 0, 0, 1, true, true, false},
    {"Color", "", "color", "", 1, 0, 1, true, true, false},
    {"Feedback depth", "", "feedback_depth", "%", 75, 0, 99, false, true, false},
    {"Feedback bass cut", "Fb bass cut", "feedback_hpf_cutoff", "Hz", 500, 10, 5000, false, false,
     true},
    {"Dry/wet mix", "", "mix", "%", 50, 0, 100, false, true, false},
    {"Stereo phase", "", "stereo_phase", "deg", 0, -180, 180, false, true, false},
    {"Bypass meter", "", "bypass_meter", "", 0, 0, 1, false, false, false},
};

// Port indices of the module.
enum Port : uint32_t
{
    inLeft = 0,
    inRight = 1,
    inSweep = 2,
    outLeft = 3,
    outRight = 4,
    enable = 5, // the host's view of the bypass parameter: 1 = effect on
    color = 6,
    depth = 7,
    cutoff = 8,
    mix = 9,
    phase = 10,
};
constexpr uint32_t audioCount = 5;
constexpr uint32_t controlCount = 6;
constexpr uint32_t portCount = audioCount + controlCount;

// The control ports from the enable port on, as the Turtle declares them.
struct Control
{
    const char* symbol;
    float def, min, max;
};
constexpr Control control(uint32_t i)
{
    return i == 0 ? Control{"lv2_enabled", 1.0f - parameters[0].def, 0.0f, 1.0f}
                  : Control{parameters[i].symbol, parameters[i].def, parameters[i].min,
                            parameters[i].max};
}

// The host defaults of the six controls, in port order.
struct HostDefaults
{
    float value[controlCount];
};
constexpr HostDefaults hostDefaults{{control(0).def, control(1).def, control(2).def, control(3).def,
                                     control(4).def, control(5).def}};

} // namespace PhaserPorts
