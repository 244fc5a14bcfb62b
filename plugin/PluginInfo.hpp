// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Build-time identity and shape of the one plugin in this module. The framework,
// the LV2 binding and the description generator all read it from here, so the
// descriptor, the Turtle files and the plugin's own answers cannot drift apart.
#pragma once

#include <cstdint>

#include "VornaVersion.hpp"

#define VORNA_MAKER_DOMAIN "vorna-audio.org"

namespace PluginInfo {

inline constexpr char name[] = "Vorna phaser stereo ext";
inline constexpr char label[] = "vorna-phaser-stereo-ext";
inline constexpr char description[] = "A classic analog phaser effect (stereo), external LFO input";
inline constexpr char maker[] = "Oren Valdis";
inline constexpr char brand[] = "ORV";
inline constexpr char uri[] = "http://" VORNA_MAKER_DOMAIN "/lv2/vorna-phaser-stereo-ext";
inline constexpr char homePage[] = "https://" VORNA_MAKER_DOMAIN "/phaser-stereo-ext/";
inline constexpr char licenseUrl[] = "https://spdx.org/licenses/ISC.html";

// The project version as three packed 8-bit numbers: 0.1.2 is 0x000102.
inline constexpr uint32_t version = (uint32_t(VORNA_VERSION_MAJOR) << 16) |
                                    (uint32_t(VORNA_VERSION_MINOR) << 8) |
                                    uint32_t(VORNA_VERSION_PATCH);
static_assert(VORNA_VERSION_MAJOR < 256 && VORNA_VERSION_MINOR < 256 && VORNA_VERSION_PATCH < 256,
              "each part of the version is one byte");
// 'vrn1', first character in the most significant byte.
inline constexpr int64_t uniqueId = ('v' << 24) | ('r' << 16) | ('n' << 8) | '1';

inline constexpr uint32_t audioInputCount = 3;
inline constexpr uint32_t audioOutputCount = 2;

} // namespace PluginInfo
