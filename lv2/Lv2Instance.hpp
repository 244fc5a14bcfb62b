// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The object behind each LV2 handle, exposed for the binding's own tests.
#pragma once

#include "framework/PluginInternal.hpp"
#include "lv2/Lv2Ports.hpp"

#include "lv2/core/lv2.h"
#include "lv2/urid/urid.h"

#include <cstdint>

// Positions in Lv2Instance::fUridTable that the options interface reads.
enum Lv2Urid : uint32_t
{
    lv2UridAtomFloat = 3,
    lv2UridAtomInt = 4,
    lv2UridCount = 19,
};

struct Lv2Instance
{
    // LV2 "instantiation" class; allocates (builds the plugin). May throw std::bad_alloc.
    Lv2Instance(bool nominalInUse, const LV2_URID_Map* hostMap);
    // LV2 "instantiation" class; frees the per-parameter arrays, then the plugin.
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    Framework::PluginAdapter fAdapter;
    const uint32_t fParameterCount; // the adapter's, fixed once the plugin is built
    bool fNominalInUse;
    const float* fAudioInputs[Lv2Ports::audioInputCount];
    float* fAudioOutputs[Lv2Ports::audioOutputCount];
    float** fControlPorts; // parameterCount entries, null when there are no parameters
    float* fLastValues;    // parameterCount entries, null when there are no parameters
    uint32_t* fSeenBits;   // each control port's bits at the last look, once fSeen
    bool fSeen;
    LV2_URID fUridTable[lv2UridCount];
    const LV2_URID_Map* fHostMap;
};
