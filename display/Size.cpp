// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "display/Pictures.hpp"

#include <algorithm>
#include <cmath>

namespace VornaDisplay {

// Caps the width first and takes the height from the capped value: 301 at aspect 0.5 gives 151, or
// 100 under a maxHeight of 100. On false, w and h stay untouched.
bool pictureSize(uint32_t width, uint32_t maxHeight, double aspect, int& w, int& h) noexcept
{
    if (width == 0 || maxHeight == 0)
        return false;
    const uint32_t cw = std::min(width, maxSide);
    const double wanted = std::ceil(double(cw) * aspect);
    const uint32_t ch =
        std::min({uint32_t(std::clamp(wanted, 1.0, double(maxSide))), maxHeight, maxSide});
    w = int(cw);
    h = int(ch);
    return true;
}

} // namespace VornaDisplay
