// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The engine's kernels by name, for the tests that run on each of them, and
// the choice that init makes among them.
#pragma once

#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/VornaPhaserDspInternal.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Kernels {

struct Kernel
{
    const char* name;
    VornaPhaserDspDetail::KernelChoice choice;
};

// Test listings show the kernel's name rather than its bytes.
inline void PrintTo(const Kernel& kernel, std::ostream* os)
{
    *os << kernel.name;
}

// Every kernel, narrowest first, by the name that test listings show.
inline const std::vector<Kernel>& allKernels()
{
    using VornaPhaserDspDetail::KernelChoice;
    static const std::vector<Kernel> kernels{{"portable", KernelChoice::portable},
                                             {"baseline", KernelChoice::baseline},
                                             {"fma", KernelChoice::fma},
                                             {"neon", KernelChoice::neon}};
    return kernels;
}

// Every kernel that this build has and this machine can run, narrowest first.
inline std::vector<Kernel> availableKernels()
{
    std::vector<Kernel> kernels;
    for (const Kernel& kernel : allKernels())
        if (VornaPhaserDspDetail::kernelAvailable(kernel.choice))
            kernels.push_back(kernel);
    return kernels;
}

// Makes the engines initialised in its scope use one kernel.
class KernelScope
{
public:
    explicit KernelScope(VornaPhaserDspDetail::KernelChoice choice)
    {
        VornaPhaserDspDetail::setKernelChoice(choice);
    }
    ~KernelScope()
    {
        VornaPhaserDspDetail::setKernelChoice(VornaPhaserDspDetail::KernelChoice::automatic);
    }
};

} // namespace Kernels
