// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "display/Canvas.hpp"

#include <algorithm>
#include <cmath>

namespace VornaDisplay {

namespace {

// a * b / 255, rounded to nearest, for a and b within 0..255.
constexpr uint32_t times255(uint32_t a, uint32_t b) noexcept
{
    // The shifts stand in for the division: 200 * 128 gives t = 25728, then (25728 + 100) >> 8 =
    // 100, and 255 * 255 gives back 255.
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// A coverage fraction as 0..255; NaN covers nothing.
int coverageOf(double fraction) noexcept
{
    if (!(fraction > 0.0))
        return 0;
    if (fraction >= 1.0)
        return 255;
    return int(fraction * 255.0 + 0.5);
}

// The first and one past the last pixel index whose centres may lie within
// [low, high] along an axis of `size` pixels; an empty range for what is not finite.
void span(double low, double high, int size, int& first, int& end) noexcept
{
    first = 0;
    end = 0;
    if (!std::isfinite(low) || !std::isfinite(high) || high < low)
        return;
    low = std::max(low, -1.0);
    high = std::min(high, double(size) + 1.0);
    first = std::max(0, int(std::floor(low)));
    // Rounds outward and leaves the exact weight to the caller: 2.25 to 4.5 gives pixels 2..5,
    // which fillRect covers by 0.75, 1, 0.5 and 0.
    end = std::min(size, int(std::ceil(high)) + 1);
}

// Distance from p to the segment a-b.
double distanceToSegment(Point p, Point a, Point b) noexcept
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0.0;
    if (length2 > 0.0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// How much of [low, high) the interval [from, to) covers, in 0..1.
double overlap(double low, double high, double from, double to) noexcept
{
    const double o = std::min(high, to) - std::max(low, from);
    return o > 0.0 ? o : 0.0;
}

} // namespace

// Each channel ends at or below alpha, which blend counts on: {255, 179, 71, 56} is stored as
// alpha 56 with 56, 39 and 16.
uint32_t premultiplied(Colour c) noexcept
{
    return uint32_t(c.a) << 24 | times255(c.r, c.a) << 16 | times255(c.g, c.a) << 8 |
           times255(c.b, c.a);
}

Canvas::Canvas(int width, int height)
    : fWidth(std::max(width, 1)), fHeight(std::max(height, 1)),
      fPixels(size_t(fWidth) * size_t(fHeight), 0u), fMask(fPixels.size(), 0)
{
}

void Canvas::fill(Colour c) noexcept
{
    std::fill(fPixels.begin(), fPixels.end(), premultiplied(c));
}

// Source over: the colour at `coverage` / 255 of its alpha, over what is there.
void Canvas::blend(int x, int y, uint32_t colour, int coverage) noexcept
{
    if (coverage <= 0)
        return;
    // No bounds check here: x and y must come from loops already cut to the canvas.
    uint32_t& d = fPixels[size_t(y) * fWidth + x];
    const auto channel = [](uint32_t word, int shift) { return (word >> shift) & 0xffu; };
    const uint32_t sa = times255(channel(colour, 24), uint32_t(coverage));
    const uint32_t keep = 255 - sa;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = times255(channel(colour, shift), uint32_t(coverage));
        // With both words premultiplied, s is at most sa and the old part at most keep, so the sum
        // stays within 255; a larger one would carry into the next channel.
        out |= std::min<uint32_t>(255, s + times255(channel(d, shift), keep)) << shift;
    }
    d = out;
}

void Canvas::fillRect(double x0, double y0, double x1, double y1, Colour c) noexcept
{
    int xa, xe, ya, ye;
    span(x0, x1, fWidth, xa, xe);
    span(y0, y1, fHeight, ya, ye);
    const uint32_t colour = premultiplied(c);
    for (int y = ya; y < ye; ++y) {
        // Rows and columns weigh separately and their product is the covered area: half a row by a
        // quarter column is 0.125, a coverage of 32.
        const double cy = overlap(y, y + 1.0, y0, y1);
        for (int x = xa; x < xe; ++x)
            blend(x, y, colour, coverageOf(cy * overlap(x, x + 1.0, x0, x1)));
    }
}

// Into the mask, each pixel keeping the most any segment covers of it.
void Canvas::stroke(Point a, Point b, double halfWidth) noexcept
{
    const double reach = halfWidth + 1.0;
    int xa, xe, ya, ye;
    span(std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach, fWidth, xa, xe);
    span(std::min(a.y, b.y) - reach, std::max(a.y, b.y) + reach, fHeight, ya, ye);
    // Leaves before the box grows: a segment off the canvas, or with a point that is not finite,
    // has an empty range, and its bounds must not stretch what paintMask walks.
    if (xa >= xe || ya >= ye)
        return;
    fMaskX0 = std::min(fMaskX0, xa);
    fMaskX1 = std::max(fMaskX1, xe);
    fMaskY0 = std::min(fMaskY0, ya);
    fMaskY1 = std::max(fMaskY1, ye);
    for (int y = ya; y < ye; ++y)
        for (int x = xa; x < xe; ++x) {
            const double d = distanceToSegment({x + 0.5, y + 0.5}, a, b);
            uint8_t& m = fMask[size_t(y) * fWidth + x];
            // The edge fades over one pixel: with halfWidth 1, distances 0.5, 1 and 1.5 give 255,
            // 128 and 0.
            m = uint8_t(std::max(int(m), coverageOf(halfWidth + 0.5 - d)));
        }
}

void Canvas::paintMask(Colour c) noexcept
{
    const uint32_t colour = premultiplied(c);
    for (int y = fMaskY0; y < fMaskY1; ++y)
        for (int x = fMaskX0; x < fMaskX1; ++x) {
            uint8_t& m = fMask[size_t(y) * fWidth + x];
            blend(x, y, colour, m);
            // Cleared while painting, so the mask is all zero again before the next shape;
            // stroke's maximum would otherwise bring this one back.
            m = 0;
        }
}

void Canvas::polyline(const Point* points, size_t count, double width, Colour c) noexcept
{
    if (points == nullptr || count == 0 || !(width > 0.0))
        return;
    // The box starts inside out, so the first stroke that lands sets it and, if none does,
    // paintMask's loops do not run.
    fMaskX0 = fWidth;
    fMaskY0 = fHeight;
    fMaskX1 = fMaskY1 = 0;
    // Widths stop at 64, so disc draws a radius above 32 as 32.
    const double halfWidth = std::min(width, 64.0) / 2.0;
    for (size_t i = 0; i + 1 < count; ++i)
        stroke(points[i], points[i + 1], halfWidth);
    if (count == 1)
        stroke(points[0], points[0], halfWidth);
    paintMask(c);
}

void Canvas::line(Point a, Point b, double width, Colour c) noexcept
{
    const Point points[2] = {a, b};
    polyline(points, 2, width, c);
}

void Canvas::disc(Point centre, double radius, Colour c) noexcept
{
    // A round-ended segment of no length is a disc.
    polyline(&centre, 1, 2.0 * radius, c);
}

void Canvas::fillUnder(const double* top, double bottom, Colour c) noexcept
{
    if (top == nullptr || !std::isfinite(bottom))
        return;
    bottom = std::clamp(bottom, 0.0, double(fHeight));
    const uint32_t colour = premultiplied(c);
    for (int x = 0; x < fWidth; ++x) {
        // A top that is not finite, or lies below `bottom`, becomes `bottom` and leaves its column
        // empty. The array must hold width() values.
        const double t = std::isfinite(top[x]) ? std::clamp(top[x], 0.0, bottom) : bottom;
        const int end = std::min(fHeight, int(std::ceil(bottom)));
        // The partial rows come from overlap: top 3.25 over bottom 10 gives row 3 a coverage of
        // 191 and rows 4 to 9 the full 255.
        for (int y = int(std::floor(t)); y < end; ++y)
            blend(x, y, colour, coverageOf(overlap(y, y + 1.0, t, bottom)));
    }
}

void Canvas::dim(int level) noexcept
{
    const uint32_t l = uint32_t(std::clamp(level, 0, 256));
    for (uint32_t& p : fPixels) {
        const uint32_t rgb = p & 0xffffffu;
        // Scaling by 256ths makes level 256 exact and 0 black; at 90, 255 becomes 89. Channels
        // never grow, so they stay at or below the kept alpha.
        const uint32_t r = ((rgb >> 16) * l) >> 8, g = (((rgb >> 8) & 0xff) * l) >> 8,
                       b = ((rgb & 0xff) * l) >> 8;
        p = (p & 0xff000000u) | r << 16 | g << 8 | b;
    }
}

} // namespace VornaDisplay
