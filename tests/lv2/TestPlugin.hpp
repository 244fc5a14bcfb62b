// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A plugin whose shape each test sets before creating it, and which records
// every call the binding makes into it.
#pragma once

#include "framework/Plugin.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TestParameter
{
    uint32_t hints = Framework::hintAutomatable;
    std::string name = "Param";
    std::string shortName;
    std::string symbol = "param";
    std::string unit;
    std::string description;
    float min = 0.0f;
    float max = 1.0f;
    float value = 0.0f;
    Framework::ParameterDesignation designation = Framework::designationNone;
    std::vector<std::pair<float, std::string>> enumValues;
    bool restricted = false;
};

struct TestPluginSetup
{
    std::vector<TestParameter> parameters;
    uint32_t audioHints[5] = {};
    std::string description = "Test description";
    std::string license = "https://example.org/license";
    std::string homePage = "https://example.org/";
    uint32_t version = 0x102;
    bool returnNull = false;
};

struct TestPluginLog
{
    std::vector<std::pair<uint32_t, float>> setCalls;
    std::vector<std::string> calls; // "activate", "run 64", "deactivate"
    int destroyed = 0;              // counted without allocating, for the allocation tests
};

// Read by createPlugin; tests set it before instantiating.
extern TestPluginSetup testSetup;
extern TestPluginLog testLog;

// Fresh wanted and log: two plain parameters and nothing recorded.
void resetTestPlugin();
