// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A test suite that reads the bundles through lilv: one world for the whole
// suite (loading it is the slow part), and the URI nodes a test makes, freed
// after it. Each suite derives with its own name, so each has a world of its
// own: class Presets : public LilvSuite<Presets> {...};
#pragma once

#include "tests/support/LilvWorld.hpp"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <string>
#include <vector>

template <typename Suite, typename Base = ::testing::Test> class LilvSuite : public Base
{
protected:
    static void SetUpTestSuite() { world = loadLilvWorld(); }
    static void TearDownTestSuite()
    {
        lilv_world_free(world);
        world = nullptr;
    }
    void TearDown() override
    {
        for (LilvNode* node : fNodes)
            lilv_node_free(node);
        fNodes.clear();
    }

    LilvNode* uri(const std::string& text)
    {
        return fNodes.emplace_back(lilv_new_uri(world, text.c_str()));
    }
    const LilvPlugin* find(const std::string& pluginUri)
    {
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri(pluginUri));
    }

    static inline LilvWorld* world = nullptr;
    std::vector<LilvNode*> fNodes;
};
