// Build-time identity and shape of the one plugin in this module. The framework,
// the LV2 binding and the description generator all read it from here, so the
// descriptor, the Turtle files and the plugin's own answers cannot drift apart.
#pragma once

#include <cstdint>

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

// Three packed 8-bit numbers: 0.1.2.
inline constexpr uint32_t version = (0u << 16) | (1u << 8) | 2u;
// 'vrn1', first character in the most significant byte.
inline constexpr int64_t uniqueId = ('v' << 24) | ('r' << 16) | ('n' << 8) | '1';

inline constexpr uint32_t audioInputCount = 3;
inline constexpr uint32_t audioOutputCount = 2;

} // namespace PluginInfo
