// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/Diagnostics.hpp"

#include <cstdarg>
#include <cstdio>

namespace Framework {

// Any class; no allocation. One fprintf call so the line is written in one piece.
void printAssertionFailure(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr,
                 "\x1b[31m"
                 "assertion failure: \"%s\" in file %s, line %i"
                 "\x1b[0m\n",
                 condition, file, line);
}

// Any class; no allocation.
void printError(const char* format, ...) noexcept
{
    std::va_list args;
    va_start(args, format);
    ::flockfile(stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    ::funlockfile(stderr);
    va_end(args);
}

} // namespace Framework
