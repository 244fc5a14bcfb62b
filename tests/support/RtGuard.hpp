// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Counts what a real-time callback must never do: heap allocation and release,
// and taking a lock. Counting is per thread, so only calls made on the thread that
// entered the guarded section are seen (the host's audio thread in these tests).
#pragma once

namespace RtGuard {

struct Counts
{
    long allocations = 0;
    long releases = 0;
    long locks = 0;
};

// False where allocations cannot be seen (under valgrind, which takes the
// allocator over for itself); lock counting works everywhere.
bool seesAllocations() noexcept;

// Not a host call, no allocation: starts counting on the calling thread.
void enter() noexcept;
// Not a host call, no allocation: stops counting and returns what happened since enter().
Counts leave() noexcept;

// Runs body with counting on and adds what it did to total.
template <typename Body> void guarded(Counts& total, Body&& body)
{
    enter();
    body();
    const Counts c = leave();
    total.allocations += c.allocations;
    total.releases += c.releases;
    total.locks += c.locks;
}

} // namespace RtGuard
