#pragma once

#include <QColor>
#include <QRgb>

#include <cstdlib>

// What the screen shows of a premultiplied pixel of a translucent window over a plain colour: blended
// where a compositor runs, and the pixel's own colour channels as they are where none does (the X
// server then takes them for an opaque colour).
inline QRgb shownOver(QRgb ink, const QColor &below, bool composited)
{
    if (!composited)
        return qRgb(qRed(ink), qGreen(ink), qBlue(ink));
    const int alpha = qAlpha(ink);
    const auto over = [alpha](int premultiplied, int under) { return premultiplied + under * (255 - alpha) / 255; };
    return qRgb(over(qRed(ink), below.red()), over(qGreen(ink), below.green()), over(qBlue(ink), below.blue()));
}

// Whether two colours differ by at most a compositor's rounding in each channel.
inline bool nearlySame(QRgb a, QRgb b)
{
    constexpr int rounding = 2;
    return std::abs(qRed(a) - qRed(b)) <= rounding && std::abs(qGreen(a) - qGreen(b)) <= rounding
        && std::abs(qBlue(a) - qBlue(b)) <= rounding;
}
