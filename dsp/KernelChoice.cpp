// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Which kernels this build has, which of them this processor runs, and the
// choice among them that init makes. The kernel files are picked by target
// processor in dsp/CMakeLists.txt, which defines the matching VORNA_KERNEL_*.
#include "dsp/VornaPhaserDspInternal.hpp"

#include <atomic>

#if defined(VORNA_KERNEL_NEON) && defined(__arm__)
#include <sys/auxv.h>
// From the kernel's asm/hwcap.h for 32-bit Arm.
#ifndef HWCAP_ARM_NEON
#define HWCAP_ARM_NEON (1 << 12)
#endif
#endif

namespace VornaPhaserDspDetail {

namespace {

std::atomic<KernelChoice> requestedKernel{KernelChoice::automatic};

// The kernels of this build, widest first.
struct Entry
{
    KernelChoice choice;
    Kernel kernel;
};
const Entry kernels[] = {
#if defined(VORNA_KERNEL_AVX2)
    {KernelChoice::fma, processFma},
#endif
#if defined(VORNA_KERNEL_SSE2)
    {KernelChoice::baseline, processBaseline},
#endif
#if defined(VORNA_KERNEL_NEON)
    {KernelChoice::neon, processNeon},
#endif
    {KernelChoice::portable, processPortable},
};

// Whether the processor runs a kernel that this build has.
bool processorRuns(KernelChoice choice) noexcept
{
    switch (choice) {
    case KernelChoice::fma:
#if defined(VORNA_KERNEL_AVX2)
        // Also asks whether the operating system saves the AVX registers.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
        return false;
#endif
    case KernelChoice::neon:
#if defined(VORNA_KERNEL_NEON) && defined(__arm__)
        // Not part of Debian's armhf baseline; the Cortex-A7 and later have it.
        return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#else
        return true; // part of every 64-bit Arm processor
#endif
    case KernelChoice::automatic:
    case KernelChoice::portable:
    case KernelChoice::baseline: // SSE2 is part of every x86-64 processor
        return true;
    }
    return false;
}

} // namespace

bool kernelAvailable(KernelChoice choice) noexcept
{
    if (choice == KernelChoice::automatic)
        return true;
    for (const Entry& entry : kernels)
        if (entry.choice == choice)
            return processorRuns(choice);
    return false;
}

void setKernelChoice(KernelChoice choice) noexcept
{
    requestedKernel.store(choice, std::memory_order_relaxed);
}

Kernel chooseKernel() noexcept
{
    const KernelChoice requested = requestedKernel.load(std::memory_order_relaxed);
    for (const Entry& entry : kernels)
        if (entry.choice == requested && processorRuns(entry.choice))
            return entry.kernel;
    for (const Entry& entry : kernels)
        if (processorRuns(entry.choice))
            return entry.kernel;
    return processPortable;
}

KernelChoice kernelChoiceOf(Kernel kernel) noexcept
{
    for (const Entry& entry : kernels)
        if (entry.kernel == kernel)
            return entry.choice;
    return KernelChoice::automatic;
}

} // namespace VornaPhaserDspDetail
