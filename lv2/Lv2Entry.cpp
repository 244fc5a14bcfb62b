// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The module's entry point, apart from the binding: a module that links the
// binding for a plugin of its own exports its own.
#include "lv2/Lv2Binding.hpp"

// Discovery class; allocates nothing.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &Lv2Binding::phaserDescriptor() : nullptr;
}
