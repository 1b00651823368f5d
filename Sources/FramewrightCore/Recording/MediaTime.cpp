/*
 * Adds, subtracts and compares rational times in 128-bit integers, so no step rounds. Both
 * operators go through combine, which brings the operands to a common timescale and reduces the
 * fraction only when it does not fit 64 bits. Comparisons cross-multiply instead and need no
 * common timescale.
 */
#include "FramewrightCore/Recording/MediaTime.h"

#include <limits>

namespace {

// Products of two 64-bit numbers need 128 bits; GCC and Clang provide them as an extension.
__extension__ typedef __int128 Int128;

Int128 absolute(Int128 n)
{
    return n < 0 ? -n : n;
}

Int128 greatestCommonDivisor(Int128 a, Int128 b)
{
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const Int128 rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

bool fits(Int128 n)
{
    return n >= std::numeric_limits<qint64>::min() && n <= std::numeric_limits<qint64>::max();
}

MediaTime combine(MediaTime a, MediaTime b, int sign)
{
    if (!a.isValid() || !b.isValid())
        return MediaTime::invalid();
    // Over the least common timescale the sum is exact. |value| < 2^63 and each factor < 2^63,
    // so each product stays below 2^126 and their sum below 2^127.
    const Int128 divisor = greatestCommonDivisor(a.timescale(), b.timescale());
    // Dividing before multiplying gives the least common timescale. For 1/30 + 1/24 the divisor is
    // 6, the timescale 30 / 6 * 24 = 120 and the value 4 + 5 = 9; the 9/120 fits and stays
    // unreduced.
    Int128 timescale = Int128(a.timescale()) / divisor * b.timescale();
    Int128 value = Int128(a.value()) * (b.timescale() / divisor) + sign * Int128(b.value()) * (a.timescale() / divisor);
    if (!fits(value) || !fits(timescale)) {
        // The timescale is positive here, so the divisor is at least 1 even when value is 0.
        const Int128 common = greatestCommonDivisor(value, timescale);
        value /= common;
        timescale /= common;
    }
    if (!fits(value) || !fits(timescale))
        return MediaTime::invalid();
    return MediaTime(qint64(value), qint64(timescale));
}

} // namespace

double MediaTime::seconds() const
{
    return double(m_value) / double(m_timescale);
}

MediaTime operator+(MediaTime a, MediaTime b)
{
    return combine(a, b, 1);
}

MediaTime operator-(MediaTime a, MediaTime b)
{
    return combine(a, b, -1);
}

bool operator==(MediaTime a, MediaTime b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return Int128(a.value()) * b.timescale() == Int128(b.value()) * a.timescale();
}

std::partial_ordering operator<=>(MediaTime a, MediaTime b)
{
    // Two invalid times are unordered here although == calls them equal.
    if (!a.isValid() || !b.isValid())
        return std::partial_ordering::unordered;
    // Both timescales are positive, so cross-multiplying keeps the order.
    const Int128 left = Int128(a.value()) * b.timescale();
    const Int128 right = Int128(b.value()) * a.timescale();
    if (left < right)
        return std::partial_ordering::less;
    if (left > right)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}
