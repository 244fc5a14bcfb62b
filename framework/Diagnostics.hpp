// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Safe assertions and host-facing messages. A failed check never stops the
// program: it prints one line on standard error and the caller goes on with its
// neutral value.
#pragma once

namespace Framework {

// "\x1b[31m" "assertion failure: \"<condition>\" in file <file>, line <line>" "\x1b[0m\n"
void printAssertionFailure(const char* condition, const char* file, int line) noexcept;

// The message and one line feed, no colour.
void printError(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

inline bool safeCheck(bool ok, const char* condition, const char* file, int line) noexcept
{
    if (__builtin_expect(!ok, 0))
        printAssertionFailure(condition, file, line);
    return ok;
}

} // namespace Framework

// The condition's own text is what gets printed, so write it exactly as it should
// read (e.g. "! fIsActive", with clang-format off around it).
#define SAFE_CHECK(cond) ::Framework::safeCheck((cond), #cond, __FILE__, __LINE__)
