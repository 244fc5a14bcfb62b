// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The binding's descriptor, for the module's entry point (Lv2Entry.cpp) and for
// a plugin of another module that runs the phaser inside itself, through the
// same calls a host makes.
#pragma once

#include "lv2/core/lv2.h"

namespace Lv2Binding {

// Discovery class; allocates nothing.
const LV2_Descriptor& phaserDescriptor() noexcept;

// What connect_port to the five audio ports and then run do, for a plugin that
// hands the phaser new buffers at every call: inputs are left, right and the
// sweep, outputs left and right. Audio class; allocates nothing.
void runWithAudio(LV2_Handle phaser, const float* const inputs[3], float* const outputs[2],
                  uint32_t frames) noexcept;

} // namespace Lv2Binding
