// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The window marks shared by the counting qemu plugin and the programs it
// counts: a system call number no Linux processor has (the kernel, and qemu,
// answer ENOSYS), with the first argument saying open or close.
#pragma once

namespace VornaQemuCount {

inline constexpr long markSyscall = 0x7e57;
inline constexpr long markOpen = 0;
inline constexpr long markClose = 1;

} // namespace VornaQemuCount
