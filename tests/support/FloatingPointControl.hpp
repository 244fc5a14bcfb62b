// The floating-point control register of the processor the tests run on, read
// and written directly, for the tests that set a host's mode and look at what
// the module left: MXCSR on x86, FPCR on 64-bit Arm, FPSCR on 32-bit Arm. The
// processor is told apart as the module's own guard tells it.
#pragma once

#include "dsp/simd/FloatingPointMode.hpp"

#include <cstdint>

namespace FpControl {

#if defined(VORNA_FP_MODE_SSE)
constexpr bool known = true;
// The six sticky exception flags: results of arithmetic, not mode.
constexpr uint64_t flagBits = 0x3f;
inline uint64_t read() noexcept
{
    return _mm_getcsr();
}
inline void write(uint64_t value) noexcept
{
    _mm_setcsr(static_cast<unsigned>(value));
}
#elif defined(VORNA_FP_MODE_FPCR)
constexpr bool known = true;
constexpr uint64_t flagBits = 0; // kept in FPSR, not here
inline uint64_t read() noexcept
{
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
inline void write(uint64_t value) noexcept
{
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory");
}
#elif defined(VORNA_FP_MODE_FPSCR)
constexpr bool known = true;
// Comparison flags (NZCV), saturation (QC) and the cumulative exception flags:
// any floating-point comparison or arithmetic changes them.
constexpr uint64_t flagBits = 0xf800009f;
inline uint64_t read() noexcept
{
    uint32_t value;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(value));
    return value;
}
inline void write(uint64_t value) noexcept
{
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(static_cast<uint32_t>(value)) : "memory");
}
#else
// No control register known here.
constexpr bool known = false;
constexpr uint64_t flagBits = 0;
inline uint64_t read() noexcept
{
    return 0;
}
inline void write(uint64_t) noexcept {}
#endif

// The mode alone, without the flags that arithmetic raises.
inline uint64_t mode() noexcept
{
    return read() & ~flagBits;
}

} // namespace FpControl
