// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Writes the bundle's Turtle files from what the plugin reports about itself.
#pragma once

#include "framework/PluginInternal.hpp"
#include "framework/String.hpp"

#include "lv2/core/lv2.h"

// Builds the text of the plugin description file; the generator adds its final empty line.
// Not a host call (the bundle tool); allocates.
Framework::String buildPluginDescription(const Framework::PluginAdapter& adapter);

// Appends the lv2:port statement of all control ports; nothing without parameters.
// Not a host call (the bundle tool); allocates.
void appendControlPorts(const Framework::PluginAdapter& adapter, Framework::String& text);

// Called by a bundle-building tool with the module's file name without directory
// and extension: writes manifest.ttl and <basename>.ttl into the current directory.
// Reports " done!" for each file whatever happened; errno is 0 on return when both
// files were written and closed, else the error of the first that failed.
// Not a host call: the bundle tool's thread, never during an instantiation; allocates.
LV2_SYMBOL_EXPORT void lv2_generate_ttl(const char* basename);
