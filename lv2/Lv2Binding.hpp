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

} // namespace Lv2Binding
