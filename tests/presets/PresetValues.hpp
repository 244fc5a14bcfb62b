// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A preset as hosts read it (jalv, Ardour and mod-host alike): its resource
// loaded, a lilv state made from the world, and its port values emitted one by
// one with their atom types.
#pragma once

#include "tests/support/UridMap.hpp"

#include "lv2/atom/atom.h"

#include <lilv/lilv.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace PresetValues {

struct PortValue
{
    std::string symbol;
    // The number the atom holds, whatever its type (a boolean as 0 or 1); NaN
    // for an atom that is no number.
    double value;
    LV2_URID type;
};

struct Preset
{
    std::string plugin; // the state's lv2:appliesTo, empty without a state
    std::string label;
    std::vector<PortValue> ports; // in the order lilv emits them
};

// Not a host call; allocates.
inline Preset read(LilvWorld* world, Support::UridMap& map, const LilvNode* preset)
{
    lilv_world_load_resource(world, preset);
    Preset result;
    LilvState* const state = lilv_state_new_from_world(world, map.lv2(), preset);
    if (state == nullptr)
        return result;
    result.plugin = lilv_node_as_uri(lilv_state_get_plugin_uri(state));
    const char* const label = lilv_state_get_label(state);
    result.label = label != nullptr ? label : "";
    struct Sink
    {
        std::vector<PortValue>* ports;
        LV2_URID floatType, doubleType, intType, longType, boolType;
    } sink{&result.ports,           map.urid(LV2_ATOM__Float), map.urid(LV2_ATOM__Double),
           map.urid(LV2_ATOM__Int), map.urid(LV2_ATOM__Long),  map.urid(LV2_ATOM__Bool)};
    lilv_state_emit_port_values(
        state,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            const Sink* const s = static_cast<const Sink*>(data);
            double v = NAN;
            if (type == s->floatType && size == sizeof(float)) {
                float f;
                std::memcpy(&f, value, sizeof f);
                v = f;
            } else if (type == s->doubleType && size == sizeof(double)) {
                std::memcpy(&v, value, sizeof v);
            } else if ((type == s->intType || type == s->boolType) && size == sizeof(int32_t)) {
                int32_t i;
                std::memcpy(&i, value, sizeof i);
                v = i;
            } else if (type == s->longType && size == sizeof(int64_t)) {
                int64_t i;
                std::memcpy(&i, value, sizeof i);
                v = double(i);
            }
            s->ports->push_back({symbol, v, type});
        },
        &sink);
    lilv_state_free(state);
    return result;
}

} // namespace PresetValues
