// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Test-only control over the process's malloc: count blocks and make allocations
// fail. The executable that links AllocHook.cpp replaces malloc/free for itself
// and every library it loads (operator new included, which goes through malloc).
#pragma once

#include <cstddef>

namespace AllocHook {

// Number of malloc calls that returned a block, and of free calls on a block,
// since the process started (only counted while tracking is on).
struct Counts
{
    long allocations = 0;
    long releases = 0;
};

// Starts counting; failAfter < 0 never fails, otherwise the first failAfter
// allocations succeed and every later one returns null.
void start(long failAfter = -1) noexcept;
// Stops counting and failing; returns what happened since start().
Counts stop() noexcept;

// Every allocation fails while it lives; nothing in its scope may need memory.
class FailAll
{
public:
    FailAll() noexcept { start(0); }
    ~FailAll() { stop(); }
    FailAll(const FailAll&) = delete;
    FailAll& operator=(const FailAll&) = delete;
};

} // namespace AllocHook
