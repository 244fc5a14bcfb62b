/*
 * Routes the plain and array forms of operator new and delete through one pair of helpers that
 * share two counters. The countdown picks the allocation that throws. The live count rises with
 * each success and falls with each non-null release, so building and freeing in balance leaves it
 * unchanged.
 */
#include "tests/lv2/FailingNew.hpp"

#include <cstdlib>
#include <new>

namespace {

long countdown = -1;
long live = 0;

void* allocate(std::size_t size)
{
    // With 2, two calls pass as it drops to 0; the third throws and leaves -1, which turns the
    // failing off.
    if (countdown >= 0 && countdown-- == 0)
        throw std::bad_alloc();
    void* const block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    ++live;
    return block;
}

void release(void* block) noexcept
{
    if (block == nullptr)
        return;
    --live;
    std::free(block);
}

} // namespace

void FailingNew::failAfter(long successes) noexcept
{
    countdown = successes;
}

long FailingNew::liveBlocks() noexcept
{
    return live;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
