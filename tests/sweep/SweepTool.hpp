// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What the vorna-sweep tool writes, read back, for comparing the plugin with it.
// Needs VORNA_SWEEP_EXE and VORNA_EMULATOR defined by the test's build.
#pragma once

#include "tests/support/TestHost.hpp"

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Not a host call, allocates: `frames` samples at 48 kHz of vorna-sweep with these
// arguments; empty when the tool or the file failed.
inline std::vector<float> toolOutput(const std::string& arguments, uint64_t frames)
{
    TestHost::TempDir dir;
    const std::string path = dir.path() + "/sweep.wav";
    // Through the emulator in a cross build: the shell cannot start the tool itself.
    const std::string command = std::string(VORNA_EMULATOR " " VORNA_SWEEP_EXE " ") + arguments +
                                " --length " + std::to_string(double(frames) / 48000.0) +
                                " --sample-rate 48000 '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<float> samples(size_t(info.frames));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}
