// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "plugin/PhaserShared.hpp"

#include "dsp/VornaPhaserDsp.hpp"
#include "framework/Diagnostics.hpp"

using namespace Framework;

// Instantiation class or not a host call (the description generator), while the
// plugin is described; allocates the record's texts.
void initPhaserParameter(uint32_t index, Parameter& parameter)
{
    if (!SAFE_CHECK(index < VornaPhaserDsp::NumActives))
        return;

    // The engine's own bypass becomes the host's bypass switch, under the host's symbol.
    if (index == 0) {
        parameter.designateBypass();
        return;
    }

    parameter.name = VornaPhaserDsp::parameterName(index);
    parameter.shortName = VornaPhaserDsp::parameterShortName(index);
    parameter.symbol = VornaPhaserDsp::parameterSymbol(index);
    parameter.unit = VornaPhaserDsp::parameterUnit(index);

    parameter.hints = hintAutomatable;

    if (const VornaPhaserDsp::ParameterRange* range = VornaPhaserDsp::parameterRange(index)) {
        parameter.ranges.def = range->def;
        parameter.ranges.min = range->min;
        parameter.ranges.max = range->max;
    }

    if (VornaPhaserDsp::parameterIsTrigger(index))
        parameter.hints |= hintTrigger;
    if (VornaPhaserDsp::parameterIsBoolean(index))
        parameter.hints |= hintBoolean;
    if (VornaPhaserDsp::parameterIsInteger(index))
        parameter.hints |= hintInteger;
    if (VornaPhaserDsp::parameterIsLogarithmic(index))
        parameter.hints |= hintLogarithmic;
}
