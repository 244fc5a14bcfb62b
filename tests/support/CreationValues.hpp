// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The buffer size and sample rate that a plugin takes at construction, set for
// one test and put back to the module's load-time zeros afterwards, so that no
// test sees another's.
#pragma once

#include "framework/Plugin.hpp"

#include <gtest/gtest.h>

class WithCreationValues : public testing::Test
{
protected:
    explicit WithCreationValues(uint32_t bufferSize = 512, double sampleRate = 48000.0)
    {
        Framework::nextBufferSize = bufferSize;
        Framework::nextSampleRate = sampleRate;
    }
    ~WithCreationValues() override
    {
        Framework::nextBufferSize = 0;
        Framework::nextSampleRate = 0.0;
    }
};
