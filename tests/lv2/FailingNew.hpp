// Replaces the global operator new of the test executable so that a test can
// make the n-th allocation fail and see whether everything built was freed.
#pragma once

namespace FailingNew {

// The allocation after `successes` more successful ones throws std::bad_alloc;
// a negative value never fails.
void failAfter(long successes) noexcept;
// Blocks from operator new not yet returned to operator delete.
long liveBlocks() noexcept;

} // namespace FailingNew
