// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A loop whose length in instructions is known exactly, to check the counting
// qemu plugin against: `knownLoop(n)` runs n passes of knownLoopInstructions
// instructions each (n >= 1).
#pragma once

#include <cstdint>

namespace VornaQemuCount {

inline constexpr uint64_t knownLoopInstructions = 4;

void knownLoop(unsigned long n);

} // namespace VornaQemuCount
