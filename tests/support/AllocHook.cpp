// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "tests/support/AllocHook.hpp"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VORNA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNA_UNDER_ASAN 1
#endif
#endif

// The allocator underneath: glibc's, or AddressSanitizer's when it is in the build,
// since its realloc, strdup and free must see the same blocks as ours.
#if defined(VORNA_UNDER_ASAN)
extern "C" void* __interceptor_malloc(size_t size);
extern "C" void __interceptor_free(void* block);
#define VORNA_REAL_MALLOC __interceptor_malloc
#define VORNA_REAL_FREE __interceptor_free
#else
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);
#define VORNA_REAL_MALLOC __libc_malloc
#define VORNA_REAL_FREE __libc_free
#endif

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
        void* const block = VORNA_REAL_MALLOC(size);
        if (block != nullptr)
            ++counts.allocations;
        return block;
    }
    return VORNA_REAL_MALLOC(size);
}

extern "C" __attribute__((visibility("default"))) void free(void* block)
{
    if (tracking && block != nullptr)
        ++counts.releases;
    VORNA_REAL_FREE(block);
}

#if defined(VORNA_UNDER_ASAN)
// AddressSanitizer's operator new does not go through malloc; route it there so the
// hook sees (and can fail) the allocations that new makes.
__attribute__((visibility("default"))) void* operator new(size_t size)
{
    if (void* const block = malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

__attribute__((visibility("default"))) void* operator new[](size_t size)
{
    return operator new(size);
}

// Its nothrow forms too, which give null where the others throw.
__attribute__((visibility("default"))) void* operator new(size_t size,
                                                          const std::nothrow_t&) noexcept
{
    return malloc(size == 0 ? 1 : size);
}

__attribute__((visibility("default"))) void* operator new[](size_t size,
                                                            const std::nothrow_t&) noexcept
{
    return malloc(size == 0 ? 1 : size);
}

__attribute__((visibility("default"))) void operator delete(void* block) noexcept
{
    free(block);
}

__attribute__((visibility("default"))) void operator delete[](void* block) noexcept
{
    free(block);
}

__attribute__((visibility("default"))) void operator delete(void* block, size_t) noexcept
{
    free(block);
}

__attribute__((visibility("default"))) void operator delete[](void* block, size_t) noexcept
{
    free(block);
}
#endif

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
