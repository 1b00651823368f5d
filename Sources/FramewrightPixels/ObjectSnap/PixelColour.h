#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

// The colour conventions every snapping algorithm shares. Alpha is never compared.
namespace ObjectSnap::Colour {

// The largest difference of red, green and blue between two pixels.
inline int maximumDifference(const uchar *a, const uchar *b)
{
    const int red = std::abs(int(a[0]) - int(b[0]));
    const int green = std::abs(int(a[1]) - int(b[1]));
    const int blue = std::abs(int(a[2]) - int(b[2]));
    return std::max(red, std::max(green, blue));
}

// Two pixels are within t of each other when each colour channel differs by at most t.
inline bool within(const uchar *a, const uchar *b, int tolerance)
{
    return maximumDifference(a, b) <= tolerance;
}

// The top five bits of each colour channel: 32,768 possible keys.
inline int key(const uchar *pixel)
{
    return (pixel[0] >> 3) << 10 | (pixel[1] >> 3) << 5 | (pixel[2] >> 3);
}

inline constexpr int keyCount = 1 << 15;

} // namespace ObjectSnap::Colour
