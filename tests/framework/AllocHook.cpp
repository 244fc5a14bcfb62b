#include "tests/framework/AllocHook.hpp"

extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

namespace {

// Plain globals: the hook runs before main and inside the allocator's callers, so it
// must not allocate or depend on constructors.
bool tracking = false;
long failAfter = -1;
AllocHook::Counts counts;

} // namespace

// Exported even under hidden visibility, so that the C++ runtime's operator new and
// every shared library resolve to these.
extern "C" __attribute__((visibility("default"))) void* malloc(size_t size)
{
    if (tracking) {
        if (failAfter >= 0 && counts.allocations >= failAfter)
            return nullptr;
        void* const block = __libc_malloc(size);
        if (block != nullptr)
            ++counts.allocations;
        return block;
    }
    return __libc_malloc(size);
}

extern "C" __attribute__((visibility("default"))) void free(void* block)
{
    if (tracking && block != nullptr)
        ++counts.releases;
    __libc_free(block);
}

namespace AllocHook {

void start(long fail) noexcept
{
    counts = Counts();
    failAfter = fail;
    tracking = true;
}

Counts stop() noexcept
{
    tracking = false;
    failAfter = -1;
    return counts;
}

} // namespace AllocHook
