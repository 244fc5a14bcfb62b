// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Floating-point traps as a careless host leaves them: every exception but
// inexact unmasked, with glibc's feenableexcept (x86 MXCSR and x87, FPCR on
// 64-bit Arm, FPSCR on 32-bit Arm). A module that raises one into such a host
// kills it with SIGFPE.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <fenv.h> // feenableexcept, a GNU extension

namespace HostTraps {

constexpr int exceptions = FE_ALL_EXCEPT & ~FE_INEXACT;

// Whether this processor delivers trapped exceptions at all: most Arm cores
// leave the trap enables unimplemented, and neither qemu-user nor valgrind
// delivers any. Asked once, of a child process that unmasks and divides 0 by 0:
// it dies of SIGFPE, or exits with AddressSanitizer's report of it, where they
// are delivered.
inline bool delivered()
{
    static const bool answer = [] {
        const pid_t child = fork();
        if (child == 0) {
            feenableexcept(exceptions);
            volatile float zero = 0.0f;
            volatile float quotient = zero / zero;
            (void)quotient;
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return false;
        return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }();
    return answer;
}

// For a scope: the exceptions unmasked; then the whole environment as it was.
class Unmasked
{
public:
    Unmasked() noexcept
    {
        fegetenv(&fSaved);
        feenableexcept(exceptions);
    }
    ~Unmasked() { fesetenv(&fSaved); }
    Unmasked(const Unmasked&) = delete;
    Unmasked& operator=(const Unmasked&) = delete;

private:
    fenv_t fSaved;
};

} // namespace HostTraps
