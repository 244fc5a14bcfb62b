// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// For the lifetime of a scope: every floating-point exception masked, so that
// no value a host sends can trap into a host that unmasked them, rounding to
// nearest, so that a host that rounds otherwise hears the same samples, and,
// where asked, denormal numbers treated as zero; then the processor's
// floating-point control state exactly as it was. Any class; no allocation, no
// system calls.
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define VORNA_FP_MODE_SSE 1
#elif defined(__aarch64__)
#define VORNA_FP_MODE_FPCR 1
#elif defined(__arm__) && defined(__ARM_FP)
#define VORNA_FP_MODE_FPSCR 1
#else
#include <cfenv>
#endif

namespace VornaSimd {

enum class Denormals
{
    kept,
    flushedToZero,
};

template <Denormals denormals> class ScopedFloatingPointMode
{
    static constexpr bool flush = denormals == Denormals::flushedToZero;

public:
#if defined(VORNA_FP_MODE_SSE) || defined(VORNA_FP_MODE_FPCR) || defined(VORNA_FP_MODE_FPSCR)
    static constexpr bool flushesDenormals = flush;
#else
    static constexpr bool flushesDenormals = false;
#endif

#if defined(VORNA_FP_MODE_SSE)
    // MXCSR: the six exception masks (invalid, denormal, divide by zero,
    // overflow, underflow, precision); flush-to-zero (results) and
    // denormals-are-zero (inputs); the rounding control (bits 13-14, 0 for
    // round to nearest).
    static constexpr uint32_t exceptionMasks = 0x1f80;
    static constexpr uint32_t flushBits = 0x8000 | 0x0040;
    static constexpr uint32_t roundingBits = 0x6000;
    // Set for the scope, and cleared.
    static constexpr uint32_t setBits = exceptionMasks | (flush ? flushBits : 0);
    static constexpr uint32_t clearedBits = roundingBits;

    ScopedFloatingPointMode() noexcept : fSaved(_mm_getcsr())
    {
        _mm_setcsr((fSaved | setBits) & ~clearedBits);
    }
    ~ScopedFloatingPointMode()
    {
        _mm_setcsr(fSaved);
    }

private:
    const uint32_t fSaved;
#elif defined(VORNA_FP_MODE_FPCR) || defined(VORNA_FP_MODE_FPSCR)
    // The same bits in FPCR on 64-bit Arm and in FPSCR on 32-bit Arm. Trap
    // enables, cleared: invalid, divide by zero, overflow, underflow, inexact
    // (bits 8-12) and input denormal (15); most cores do not implement them.
    // RMode (bits 22-23), cleared for round to nearest; on 32-bit Arm only the
    // VFP's scalar code follows it (NEON always rounds to nearest). Bit 24 (FZ)
    // flushes results and inputs; on 32-bit Arm only the VFP's scalar code
    // needs it (NEON always flushes). FPSCR also holds the comparison flags and
    // the cumulative exception flags, which come back as they were too.
    static constexpr uint32_t trapEnables = 0x9f00;
    static constexpr uint32_t roundingBits = 0xc00000;
    static constexpr uint32_t flushBits = 0x1000000;
    static constexpr uint32_t setBits = flush ? flushBits : 0;
    static constexpr uint32_t clearedBits = trapEnables | roundingBits;

    ScopedFloatingPointMode() noexcept : fSaved(read())
    {
        write((fSaved | setBits) & ~Register(clearedBits));
    }
    ~ScopedFloatingPointMode()
    {
        write(fSaved);
    }

private:
#if defined(VORNA_FP_MODE_FPCR)
    using Register = uint64_t;
    static Register read() noexcept
    {
        Register value;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
        return value;
    }
    static void write(Register value) noexcept
    {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory");
    }
#else
    using Register = uint32_t;
    static Register read() noexcept
    {
        Register value;
        __asm__ __volatile__("vmrs %0, fpscr" : "=r"(value));
        return value;
    }
    static void write(Register value) noexcept
    {
        __asm__ __volatile__("vmsr fpscr, %0" : : "r"(value) : "memory");
    }
#endif

    const Register fSaved;
#else
    // The one place for every other processor (i386 without SSE, ppc64el,
    // riscv64, s390x ...): the C library masks the exceptions, rounds to
    // nearest and puts the environment back; no flush-to-zero control is known
    // here, so processing runs in the default mode, where denormal numbers cost
    // time but give the same sound.
    static constexpr uint32_t setBits = 0;
    static constexpr uint32_t clearedBits = 0;

    ScopedFloatingPointMode() noexcept
    {
        std::feholdexcept(&fSaved);
#if defined(FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
#endif
    }
    ~ScopedFloatingPointMode()
    {
        std::fesetenv(&fSaved);
    }

private:
    std::fenv_t fSaved;
#endif

public:
    ScopedFloatingPointMode(const ScopedFloatingPointMode&) = delete;
    ScopedFloatingPointMode& operator=(const ScopedFloatingPointMode&) = delete;
};

} // namespace VornaSimd
