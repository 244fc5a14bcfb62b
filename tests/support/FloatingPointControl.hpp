// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The floating-point control register of the processor the tests run on, read
// and written directly, for the tests that set a host's mode and look at what
// the module left: MXCSR on x86, FPCR on 64-bit Arm, FPSCR on 32-bit Arm. The
// processor is told apart as the module's own guard tells it.
#pragma once

#include "dsp/simd/FloatingPointMode.hpp"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#ifndef RUNNING_ON_VALGRIND
#define RUNNING_ON_VALGRIND 0
#endif

#include <cstdint>

namespace FpControl {

// A rounding mode as the register's rounding field holds it; round to nearest
// is 0 in every register here.
struct Rounding
{
    const char* name;
    uint64_t bits;
};

#if defined(VORNA_FP_MODE_SSE)
constexpr bool known = true;
// The six sticky exception flags: results of arithmetic, not mode.
constexpr uint64_t flagBits = 0x3f;
// RC, bits 13-14.
constexpr uint64_t roundingField = 0x6000;
constexpr Rounding directedRoundings[] = {
    {"down", 0x2000}, {"up", 0x4000}, {"toward zero", 0x6000}};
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
// RMode, bits 22-23: toward plus infinity is 1, toward minus infinity 2.
constexpr uint64_t roundingField = 0xc00000;
constexpr Rounding directedRoundings[] = {
    {"down", 0x800000}, {"up", 0x400000}, {"toward zero", 0xc00000}};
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
// RMode, bits 22-23, as in FPCR.
constexpr uint64_t roundingField = 0xc00000;
constexpr Rounding directedRoundings[] = {
    {"down", 0x800000}, {"up", 0x400000}, {"toward zero", 0xc00000}};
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
constexpr uint64_t roundingField = 0;
constexpr Rounding directedRoundings[] = {{"down", 0}, {"up", 0}, {"toward zero", 0}};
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

// A register's state with another rounding mode.
constexpr uint64_t withRounding(uint64_t state, uint64_t rounding) noexcept
{
    return (state & ~roundingField) | rounding;
}

// Whether the modes written here take effect: valgrind runs every program in
// round-to-nearest without flush-to-zero, whatever the register says.
inline bool inForce() noexcept
{
    return !RUNNING_ON_VALGRIND;
}

} // namespace FpControl
