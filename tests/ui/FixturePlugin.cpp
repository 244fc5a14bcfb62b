// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The fixture UI's plugin, for hosts that run the plugin as well as its UI
// (jalv): four control inputs that it reads nowhere.

#include <lv2/core/lv2.h>

namespace {

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    static int instance;
    return &instance;
}

void connectPort(LV2_Handle, uint32_t, void*) {}
void run(LV2_Handle, uint32_t) {}
void cleanup(LV2_Handle) {}

const LV2_Descriptor descriptor{"http://vorna-audio.org/lv2/test/ui-fixture",
                                instantiate,
                                connectPort,
                                nullptr,
                                run,
                                nullptr,
                                cleanup,
                                nullptr};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
