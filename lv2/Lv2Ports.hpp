// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The LV2 port numbering, shared by the run-time binding and the Turtle
// generator so that the description always names the ports the binding serves.
#pragma once

#include "plugin/PluginInfo.hpp"

#include <cstdint>

namespace Lv2Ports {

inline constexpr uint32_t audioInputCount = PluginInfo::audioInputCount;
inline constexpr uint32_t audioOutputCount = PluginInfo::audioOutputCount;

// Audio inputs are ports 0 .. audioInputCount - 1, the outputs follow.
inline constexpr uint32_t firstAudioInput = 0;
inline constexpr uint32_t firstAudioOutput = firstAudioInput + audioInputCount;

// The control port of parameter i is firstControl + i.
inline constexpr uint32_t firstControl = firstAudioOutput + audioOutputCount;

constexpr uint32_t audioInputPort(uint32_t index) noexcept
{
    return firstAudioInput + index;
}
constexpr uint32_t audioOutputPort(uint32_t index) noexcept
{
    return firstAudioOutput + index;
}
constexpr uint32_t controlPort(uint32_t parameter) noexcept
{
    return firstControl + parameter;
}

static_assert(firstAudioOutput == 3 && firstControl == 5,
              "hosts and saved sessions rely on these indices");

} // namespace Lv2Ports
