#pragma once
// Window geometry is stored in twips, 1/1440 inch; the screen works in pixels.

#include <QtGlobal>
#include <cmath>

namespace twips {

constexpr qreal PerInch = 1440.0;

inline int toPixels(int twips, qreal dpi)
{
    return int(std::lround(twips * dpi / PerInch));
}

// To the nearest whole twip, clamped to what a 16-bit field holds.
inline qint16 fromPixels(int pixels, qreal dpi)
{
    const long t = std::lround(pixels * PerInch / dpi);
    return qint16(qBound(-32768L, t, 32767L));
}

// To the nearest whole twip, for values that are not kept in 16-bit fields.
inline int fromPixelsWide(int pixels, qreal dpi)
{
    return int(std::lround(pixels * PerInch / dpi));
}

} // namespace twips
