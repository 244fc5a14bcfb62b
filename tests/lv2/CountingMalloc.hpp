// Counts the allocations made, by anyone in the process, between start() and stop().
#pragma once

namespace CountingMalloc {

void start() noexcept;
// The allocations since start().
long stop() noexcept;

} // namespace CountingMalloc
