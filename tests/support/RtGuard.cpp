// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Interposes the allocator and the lock functions for the whole process, the
// dlopen'd module included: the executable's own definitions come first in symbol
// lookup, so they must be exported (the build hides symbols by default).
//
// Under AddressSanitizer the allocator belongs to ASan, which offers hooks for
// exactly this; otherwise malloc and friends are replaced here and forwarded to
// glibc's own entry points (which valgrind replaces in turn, so memcheck still
// sees every block).

#include "tests/support/RtGuard.hpp"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#ifndef RUNNING_ON_VALGRIND
#define RUNNING_ON_VALGRIND 0
#endif

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define RT_GUARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_GUARD_ASAN 1
#endif
#endif

#define RT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Plain thread-locals of the executable: initial-exec TLS, so reading them never
// allocates, even from inside malloc before main.
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
thread_local long tReleases = 0;
thread_local long tLocks = 0;

inline void countAllocation()
{
    if (tCounting)
        ++tAllocations;
}
inline void countRelease(const volatile void* block)
{
    if (tCounting && block != nullptr)
        ++tReleases;
}
inline void countLock()
{
    if (tCounting)
        ++tLocks;
}

template <typename Fn> Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

#ifdef RT_GUARD_ASAN

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void onMalloc(const volatile void*, size_t)
{
    countAllocation();
}
void onFree(const volatile void* block)
{
    countRelease(block);
}

__attribute__((constructor)) void installHooks()
{
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}

} // namespace

#else

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

RT_EXPORT void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

RT_EXPORT void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

RT_EXPORT void* realloc(void* block, size_t size)
{
    countAllocation();
    return __libc_realloc(block, size);
}

RT_EXPORT void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

RT_EXPORT void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

RT_EXPORT int posix_memalign(void** out, size_t alignment, size_t size)
{
    countAllocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* const block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}

RT_EXPORT void free(void* block)
{
    countRelease(block);
    __libc_free(block);
}

#endif

// Locks: counted, then passed on to whatever comes next (glibc, or ASan's
// interceptor in front of it). Resolved before main, outside any counted section.
namespace {

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
using SpinFn = int (*)(pthread_spinlock_t*);
using SemFn = int (*)(sem_t*);
using CondFn = int (*)(pthread_cond_t*, pthread_mutex_t*);

MutexFn realMutexLock;
MutexFn realMutexTrylock;
RwFn realRdlock;
RwFn realWrlock;
SpinFn realSpinLock;
SemFn realSemWait;
CondFn realCondWait;

__attribute__((constructor)) void resolveLocks()
{
    realMutexLock = next<MutexFn>("pthread_mutex_lock");
    realMutexTrylock = next<MutexFn>("pthread_mutex_trylock");
    realRdlock = next<RwFn>("pthread_rwlock_rdlock");
    realWrlock = next<RwFn>("pthread_rwlock_wrlock");
    realSpinLock = next<SpinFn>("pthread_spin_lock");
    realSemWait = next<SemFn>("sem_wait");
    // The versioned one: the unversioned lookup finds the ancient 2.2.5 ABI.
    realCondWait = reinterpret_cast<CondFn>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    if (realCondWait == nullptr)
        realCondWait = next<CondFn>("pthread_cond_wait");
}

} // namespace

RT_EXPORT int pthread_mutex_lock(pthread_mutex_t* m)
{
    countLock();
    return realMutexLock(m);
}

RT_EXPORT int pthread_mutex_trylock(pthread_mutex_t* m)
{
    countLock();
    return realMutexTrylock(m);
}

RT_EXPORT int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    countLock();
    return realRdlock(l);
}

RT_EXPORT int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    countLock();
    return realWrlock(l);
}

RT_EXPORT int pthread_spin_lock(pthread_spinlock_t* l)
{
    countLock();
    return realSpinLock(l);
}

RT_EXPORT int sem_wait(sem_t* s)
{
    countLock();
    return realSemWait(s);
}

RT_EXPORT int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    countLock();
    return realCondWait(c, m);
}

namespace RtGuard {

bool seesAllocations() noexcept
{
    return !RUNNING_ON_VALGRIND;
}

void enter() noexcept
{
    tAllocations = tReleases = tLocks = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCounting = true;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

Counts leave() noexcept
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCounting = false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Counts c;
    c.allocations = tAllocations;
    c.releases = tReleases;
    c.locks = tLocks;
    return c;
}

} // namespace RtGuard
