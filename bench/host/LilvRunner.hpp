// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The LV2 host side shared by the benchmark hosts: the input and
// output signals, and one plugin instance driven block by block through lilv.
#pragma once

#include "tests/support/Signals.hpp"
#include "tests/support/UridMap.hpp"
#include "tools/sweep/Sweep.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VornaBench {

constexpr double sampleRate = 48000.0;
constexpr size_t atomCapacity = 8192;

struct Candidate
{
    const char* uri;
    const char* name;
    int channels;                          // 2: counted per stereo frame, 1: per mono frame
    std::map<std::string, float> controls; // by symbol; other controls keep their default
};

// The tests' URID map: the peers map at instantiation only, but a map that never
// allocates keeps the hosts' own work out of what is measured.
using UridMap = Support::UridMap;

struct Signals
{
    std::vector<float> inputs[3]; // left noise, right noise, sweep
    std::vector<float> outputs[2];
};

// `frames` of the benchmarks' inputs: noise on the left and right, and Vorna's
// rising 0.5 Hz sweep on the third input. Instantiation class, allocates.
inline Signals makeSignals(size_t frames)
{
    Signals signals;
    for (auto& s : signals.inputs)
        s.assign(frames, 0.0f);
    for (auto& s : signals.outputs)
        s.assign(frames, 0.0f);
    // Noise in -0.5..0.5, the same on every run.
    ::Signals::fillNoise(signals.inputs[0], 0x1234567u, 0.5f);
    ::Signals::fillNoise(signals.inputs[1], 0x89abcdeu, 0.5f);
    VornaSweep::Settings sweep; // rising ramp, 0.5 Hz
    sweep.sampleRate = sampleRate;
    VornaSweep::generate(sweep, 0, signals.inputs[2].data(), frames);
    return signals;
}

// The features every benchmark host offers: URID map and fixed block length
// options for `block` frames. Holds pointers into itself: neither copied nor moved.
class HostFeatures
{
public:
    HostFeatures(UridMap& urids, uint32_t block)
        : fBlock(int32_t(block)), fRate(float(sampleRate)),
          fOptions{
              {LV2_OPTIONS_INSTANCE, 0, urids.urid(LV2_BUF_SIZE__nominalBlockLength),
               sizeof(int32_t), urids.urid(LV2_ATOM__Int), &fBlock},
              {LV2_OPTIONS_INSTANCE, 0, urids.urid(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t),
               urids.urid(LV2_ATOM__Int), &fBlock},
              {LV2_OPTIONS_INSTANCE, 0, urids.urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
               urids.urid(LV2_ATOM__Int), &fBlock},
              {LV2_OPTIONS_INSTANCE, 0, urids.urid(LV2_PARAMETERS__sampleRate), sizeof(float),
               urids.urid(LV2_ATOM__Float), &fRate},
              {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
          },
          fMap(*urids.feature()), fOptionsFeature{LV2_OPTIONS__options, fOptions},
          fBounded{LV2_BUF_SIZE__boundedBlockLength, nullptr}, fList{&fMap, &fOptionsFeature,
                                                                     &fBounded, nullptr}
    {
    }
    HostFeatures(const HostFeatures&) = delete;
    HostFeatures& operator=(const HostFeatures&) = delete;

    const LV2_Feature* const* list() const { return fList; }

private:
    int32_t fBlock;
    float fRate;
    LV2_Options_Option fOptions[5];
    LV2_Feature fMap, fOptionsFeature, fBounded;
    const LV2_Feature* fList[4];
};

// One instantiated plugin with everything connected but its audio ports, which
// follow the signal block by block.
class Runner
{
public:
    // Instantiation class, allocates. On failure ok() is false and `problem` says why.
    Runner(const LilvPlugin* plugin, const Candidate& candidate, LilvWorld* world,
           const LV2_Feature* const* features, UridMap& urids, std::string& problem)
        : fSequenceType(urids.urid(LV2_ATOM__Sequence)), fChunkType(urids.urid(LV2_ATOM__Chunk))
    {
        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* cv = lilv_new_uri(world, LV2_CORE__CVPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        LilvNode* optional = lilv_new_uri(world, LV2_CORE__connectionOptional);

        const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
        fControls.assign(portCount, 0.0f);
        std::vector<float> defaults(portCount, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());

        fInstance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (fInstance == nullptr) {
            problem = "instantiation failed";
        } else {
            for (uint32_t i = 0; i < portCount && problem.empty(); ++i) {
                const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
                const bool isInput = lilv_port_is_a(plugin, port, input);
                if (lilv_port_is_a(plugin, port, audio) || lilv_port_is_a(plugin, port, cv)) {
                    (isInput ? fAudioIn : fAudioOut).push_back(i);
                } else if (lilv_port_is_a(plugin, port, control)) {
                    const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
                    const auto set = candidate.controls.find(symbol);
                    fControls[i] = set != candidate.controls.end() ? set->second
                                   : std::isnan(defaults[i])       ? 0.0f
                                                                   : defaults[i];
                    lilv_instance_connect_port(fInstance, i, &fControls[i]);
                } else if (lilv_port_is_a(plugin, port, atom)) {
                    fAtoms.emplace_back(new uint64_t[atomCapacity / 8]());
                    fAtomPorts.push_back({i, isInput});
                    lilv_instance_connect_port(fInstance, i, fAtoms.back().get());
                } else if (!lilv_port_has_property(plugin, port, optional)) {
                    problem = "port " + std::to_string(i) + " has a type this host does not know";
                }
            }
            if (problem.empty() && (fAudioIn.size() > 3 || fAudioOut.size() > 2))
                problem = "more audio ports than this host feeds";
        }
        for (LilvNode* node : {audio, control, atom, cv, input, optional})
            lilv_node_free(node);
        if (fInstance != nullptr && problem.empty()) {
            resetAtoms();
            lilv_instance_activate(fInstance);
        } else if (fInstance != nullptr) {
            lilv_instance_free(fInstance);
            fInstance = nullptr;
        }
    }

    // Instantiation class.
    ~Runner()
    {
        if (fInstance != nullptr) {
            lilv_instance_deactivate(fInstance);
            lilv_instance_free(fInstance);
        }
    }

    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    bool ok() const { return fInstance != nullptr; }

    // One pass over the first `frames` of the signals in blocks of `block`
    // frames; returns the frames run (whole blocks only). Audio class (the
    // measured loop), no allocation.
    size_t pass(Signals& signals, uint32_t block, size_t frames)
    {
        size_t offset = 0;
        for (; offset + block <= frames; offset += block) {
            const float* inputs[3];
            float* outputs[2];
            for (size_t k = 0; k < fAudioIn.size(); ++k)
                inputs[k] = signals.inputs[k].data() + offset;
            for (size_t k = 0; k < fAudioOut.size(); ++k)
                outputs[k] = signals.outputs[k].data() + offset;
            run(inputs, outputs, block);
        }
        return offset;
    }

    // One block: the audio ports connected to `inputs` and `outputs` (as many
    // as the plugin has: 3 inputs and 2 outputs at most), then run. Audio
    // class, no allocation.
    void run(const float* const* inputs, float* const* outputs, uint32_t frames)
    {
        for (size_t k = 0; k < fAudioIn.size(); ++k)
            lilv_instance_connect_port(fInstance, fAudioIn[k], const_cast<float*>(inputs[k]));
        for (size_t k = 0; k < fAudioOut.size(); ++k)
            lilv_instance_connect_port(fInstance, fAudioOut[k], outputs[k]);
        if (!fAtomPorts.empty())
            resetAtoms();
        lilv_instance_run(fInstance, frames);
    }

private:
    // Inputs: an empty sequence. Outputs: the whole buffer offered as a chunk.
    // Audio class, no allocation.
    void resetAtoms()
    {
        for (size_t k = 0; k < fAtomPorts.size(); ++k) {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(fAtoms[k].get());
            if (fAtomPorts[k].second) {
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = fSequenceType;
                seq->body.unit = 0;
                seq->body.pad = 0;
            } else {
                seq->atom.size = atomCapacity - sizeof(LV2_Atom);
                seq->atom.type = fChunkType;
            }
        }
    }

    LV2_URID fSequenceType, fChunkType;
    LilvInstance* fInstance = nullptr;
    std::vector<uint32_t> fAudioIn, fAudioOut;
    std::vector<float> fControls;
    std::vector<std::unique_ptr<uint64_t[]>> fAtoms;
    std::vector<std::pair<uint32_t, bool>> fAtomPorts; // index, is input
};

} // namespace VornaBench
