// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Parameter descriptions of the phaser, kept apart from the class that runs it.
#pragma once

#include "framework/Plugin.hpp"

#include <cstdint>

void initPhaserParameter(uint32_t index, Framework::Parameter& parameter);
