/*
 * Reads the sign, then gathers digits below zero and flips the result at the end unless a minus
 * was given.
 */
#include "FramewrightCore/ReleaseNotes/DecimalInteger.h"

#include <limits>

std::optional<qint64> decimalInteger(QStringView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        at = 1;
    }
    if (at == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range is one larger.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before the step, since signed overflow is undefined. The division rounds towards
        // zero, so exactly the values that would fall below lowest are refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 fits only with a minus sign.
        if (value == lowest)
            return std::nullopt;
        return -value;
    }
    return value;
}
