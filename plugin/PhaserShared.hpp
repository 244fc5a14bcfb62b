// Parameter descriptions of the phaser, kept apart from the class that runs it.
#pragma once

#include "framework/Plugin.hpp"

#include <cstdint>

void initPhaserParameter(uint32_t index, Framework::Parameter& parameter);
