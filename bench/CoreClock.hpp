// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The core's clock, for benchmarks that give cycles beside nanoseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace VornaBench {

// The core's clock in GHz, from chains of dependent additions (one cycle each
// on every processor this runs on; the empty asm keeps each one in place). A
// virtual machine's time-stamp counter and its nominal clock need not be the
// core's, and the clock moves with the machine's load, so callers take it just
// before each timing. The fastest of many short chains is one that nothing
// interrupted. Not a host call.
inline double coreClockGhz()
{
    double fastestNs = 1e30;
    uint64_t x = 0;
    for (int round = 0; round < 500; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < 25000; ++i) {
            for (int k = 0; k < 4; ++k) {
                x += 1;
                asm volatile("" : "+r"(x));
            }
        }
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin)
                .count();
        fastestNs = std::min(fastestNs, ns);
    }
    return 100000.0 / fastestNs;
}

} // namespace VornaBench
