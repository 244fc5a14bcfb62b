// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Linked into every module of a release build (VORNA_STATIC_RUNTIME), which
// promises glibc 2.17 and is built against a newer one. glibc 2.27 and 2.29
// gave the float and double exp, exp2, log, log2 and pow new symbol versions
// (the same results without the old error handling), and the static C++
// library of GCC 12 reads glibc 2.32's __libc_single_threaded. The link wraps
// those names (-Wl,--wrap, cmake/Lv2Module.cmake) so that calls reach the
// processor's first version of each function, and the C++ library is told that
// the process may have threads, which makes it take the atomic path it took
// before glibc 2.32. A module that uses none of them keeps none: each wrapper
// has a section of its own, which --gc-sections drops.
#if defined(__x86_64__)
#define VORNA_GLIBC_FIRST "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define VORNA_GLIBC_FIRST "GLIBC_2.17"
#elif defined(__arm__)
#define VORNA_GLIBC_FIRST "GLIBC_2.4"
#elif defined(__i386__)
#define VORNA_GLIBC_FIRST "GLIBC_2.0"
#else
#error                                                                                             \
    "the first glibc symbol version of this processor is not known; build without VORNA_STATIC_RUNTIME"
#endif

#define VORNA_FIRST_VERSION(type, name)                                                            \
    extern "C" type vorna_first_##name(type);                                                      \
    __asm__(".symver vorna_first_" #name ", " #name "@" VORNA_GLIBC_FIRST);                        \
    extern "C" __attribute__((visibility("hidden"))) type __wrap_##name(type x)                    \
    {                                                                                              \
        return vorna_first_##name(x);                                                              \
    }

VORNA_FIRST_VERSION(double, exp)
VORNA_FIRST_VERSION(double, exp2)
VORNA_FIRST_VERSION(double, log)
VORNA_FIRST_VERSION(double, log2)
VORNA_FIRST_VERSION(float, expf)
VORNA_FIRST_VERSION(float, exp2f)
VORNA_FIRST_VERSION(float, logf)
VORNA_FIRST_VERSION(float, log2f)

extern "C" double vorna_first_pow(double, double);
__asm__(".symver vorna_first_pow, pow@" VORNA_GLIBC_FIRST);
extern "C" __attribute__((visibility("hidden"))) double __wrap_pow(double x, double y)
{
    return vorna_first_pow(x, y);
}
extern "C" float vorna_first_powf(float, float);
__asm__(".symver vorna_first_powf, powf@" VORNA_GLIBC_FIRST);
extern "C" __attribute__((visibility("hidden"))) float __wrap_powf(float x, float y)
{
    return vorna_first_powf(x, y);
}

// Never "single-threaded": a host runs a plugin's or a UI's code on threads of
// its own, so the reference counts must stay atomic.
extern "C" {
__attribute__((visibility("hidden"))) char __wrap___libc_single_threaded = 0;
}
