// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A small canvas that owns its pixels: one native-endian 32-bit word per
// pixel, alpha in the top byte and the colours premultiplied by it (Cairo's
// ARGB32, which hosts draw these pixels with). Shapes are antialiased by their
// exact coverage of each pixel's centre neighbourhood, in doubles rounded to
// nearest, so the same calls give the same pixels everywhere; the caller holds
// the rounding mode (render does, with the engine's floating-point scope).
// Not a host call; allocates only in the constructor (pixels and coverage mask).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VornaDisplay {

// A colour as designers give it: not premultiplied, alpha 255 opaque.
struct Colour
{
    uint8_t r, g, b, a = 255;
};

// Premultiplied ARGB32 for `c`, as the canvas stores it.
uint32_t premultiplied(Colour c) noexcept;

// A point in pixel units: (0, 0) is the top left corner of the top left pixel,
// whose centre is (0.5, 0.5).
struct Point
{
    double x, y;
};

class Canvas
{
public:
    // At least 1 x 1; may throw std::bad_alloc.
    Canvas(int width, int height);

    int width() const noexcept { return fWidth; }
    int height() const noexcept { return fHeight; }
    // Rows of width() words, one after the other.
    uint32_t* data() noexcept { return fPixels.data(); }
    uint32_t pixel(int x, int y) const noexcept { return fPixels[size_t(y) * fWidth + x]; }

    // Every pixel replaced by `c`.
    void fill(Colour c) noexcept;
    // Pixels whose centres lie within [x0, x1) x [y0, y1), blended over.
    void fillRect(double x0, double y0, double x1, double y1, Colour c) noexcept;
    // A line of `width` pixels with round ends through `points`, blended over
    // once: joints are not painted twice.
    void polyline(const Point* points, size_t count, double width, Colour c) noexcept;
    void line(Point a, Point b, double width, Colour c) noexcept;
    // A filled disc.
    void disc(Point centre, double radius, Colour c) noexcept;
    // Per column, the area from `top[x]` (the column's curve height, in pixels
    // from the top) down to `bottom`, its upper edge antialiased.
    void fillUnder(const double* top, double bottom, Colour c) noexcept;
    // Every pixel's colour scaled by `level` / 256 toward black (alpha kept).
    void dim(int level) noexcept;

private:
    void blend(int x, int y, uint32_t premultipliedColour, int coverage) noexcept;
    void stroke(Point a, Point b, double halfWidth) noexcept;
    void paintMask(Colour c) noexcept;

    const int fWidth, fHeight;
    std::vector<uint32_t> fPixels;
    // Coverage 0..255 of the shape being drawn, and the box it touched.
    std::vector<uint8_t> fMask;
    int fMaskX0 = 0, fMaskY0 = 0, fMaskX1 = 0, fMaskY1 = 0;
};

} // namespace VornaDisplay
