// Signals and helpers shared by the engine's tests.
#pragma once

#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/VornaPhaserDspInternal.hpp"

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace DspTest {

// Deterministic white noise in [-amplitude, amplitude).
inline std::vector<float> noise(size_t n, uint32_t seed, float amplitude = 0.5f)
{
    std::vector<float> out(n);
    uint32_t state = seed * 2654435761u + 1u;
    for (float& x : out) {
        state = state * 1664525u + 1013904223u;
        x = amplitude * (static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return out;
}

// A rising ramp of positions 0..1 at the given sweep rate.
inline std::vector<float> ramp(size_t n, double sweepHz, double rateHz)
{
    std::vector<float> out(n);
    for (size_t k = 0; k < n; ++k) {
        double phase = k * sweepHz / rateHz;
        out[k] = static_cast<float>(phase - std::floor(phase));
    }
    return out;
}

// A triangle of positions 0..1 at the given sweep rate (never quite reaching 1).
inline std::vector<float> triangle(size_t n, double sweepHz, double rateHz)
{
    std::vector<float> out(n);
    for (size_t k = 0; k < n; ++k) {
        double phase = k * sweepHz / rateHz;
        double f = phase - std::floor(phase);
        out[k] = static_cast<float>(std::fmin(f < 0.5 ? 2 * f : 2 - 2 * f, 0.99999994));
    }
    return out;
}

// Positions that jump anywhere in [0, 1) from one sample to the next.
inline std::vector<float> jumps(size_t n, uint32_t seed)
{
    std::vector<float> out = noise(n, seed, 0.5f);
    for (float& x : out)
        x += 0.5f;
    return out;
}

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

} // namespace DspTest
