// Treats denormal numbers as zero for the lifetime of a scope and then puts the
// processor's floating-point control state back exactly as it was. Audio thread;
// no allocation, no system calls.
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define VORNA_FLUSH_TO_ZERO_SSE 1
#elif defined(__aarch64__)
#define VORNA_FLUSH_TO_ZERO_FPCR 1
#elif defined(__arm__) && defined(__ARM_FP)
#define VORNA_FLUSH_TO_ZERO_FPSCR 1
#endif

class ScopedFlushToZero
{
public:
#if defined(VORNA_FLUSH_TO_ZERO_SSE)
    // MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
    static constexpr uint32_t bits = 0x8000 | 0x0040;

    ScopedFlushToZero() noexcept : fSaved(_mm_getcsr())
    {
        _mm_setcsr(fSaved | bits);
    }
    ~ScopedFlushToZero()
    {
        _mm_setcsr(fSaved);
    }

private:
    const uint32_t fSaved;
#elif defined(VORNA_FLUSH_TO_ZERO_FPCR) || defined(VORNA_FLUSH_TO_ZERO_FPSCR)
    // Bit 24 (FZ) of FPCR on 64-bit Arm, which covers both results and inputs;
    // of FPSCR on 32-bit Arm, for the VFP's scalar code (NEON always flushes).
    // FPSCR also holds the comparison flags and the cumulative exception flags,
    // which come back as they were too.
    static constexpr uint32_t bits = 0x1000000;

    ScopedFlushToZero() noexcept : fSaved(read())
    {
        write(fSaved | bits);
    }
    ~ScopedFlushToZero()
    {
        write(fSaved);
    }

private:
#if defined(VORNA_FLUSH_TO_ZERO_FPCR)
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
    // riscv64, s390x ...): no flush-to-zero control is known to this guard, so
    // it does nothing and processing runs in the default mode, where denormal
    // numbers cost time but give the same sound.
    static constexpr uint32_t bits = 0;

    ScopedFlushToZero() noexcept {}
#endif

public:
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;
};
