// The executable's own malloc family wins over the C library's for every module
// in the process, the dlopen'ed plugin and the C++ library's operator new included.
#include "tests/lv2/CountingMalloc.hpp"

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

volatile bool counting = false;
volatile long allocations = 0;

inline void count() noexcept
{
    if (counting)
        allocations = allocations + 1;
}

} // namespace

void CountingMalloc::start() noexcept
{
    allocations = 0;
    counting = true;
}

long CountingMalloc::stop() noexcept
{
    counting = false;
    return allocations;
}

// Exported whatever the build's default visibility, or clang's operator new and the
// dlopen'ed module would resolve to the C library's functions instead.
#pragma GCC visibility push(default)
extern "C" {

void* malloc(size_t size)
{
    count();
    return __libc_malloc(size);
}

void* calloc(size_t count_, size_t size)
{
    count();
    return __libc_calloc(count_, size);
}

void* realloc(void* block, size_t size)
{
    count();
    return __libc_realloc(block, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    count();
    void* const block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

void free(void* block)
{
    __libc_free(block);
}
}
#pragma GCC visibility pop
