// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Written in assembly so that no compiler can change the loop's length: two
// instructions that do nothing, a decrement and the branch back.
#include "bench/qemu/KnownLoop.hpp"

namespace VornaQemuCount {

void knownLoop(unsigned long n)
{
#if defined(__aarch64__)
    asm volatile("1:\n\tnop\n\tnop\n\tsubs %0, %0, #1\n\tb.ne 1b" : "+r"(n) : : "cc");
#elif defined(__arm__)
    asm volatile("1:\n\tnop\n\tnop\n\tsubs %0, %0, #1\n\tbne 1b" : "+r"(n) : : "cc");
#elif defined(__x86_64__)
    asm volatile("1:\n\tnop\n\tnop\n\tdec %0\n\tjnz 1b" : "+r"(n) : : "cc");
#else
#error "no known loop for this processor"
#endif
}

} // namespace VornaQemuCount
