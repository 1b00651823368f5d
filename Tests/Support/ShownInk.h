#pragma once

#include "Support/PatternWindow.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <QTest>

#include <cstdlib>
#include <memory>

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

// Whether the screen shows `expected` over `area`, to a compositor's rounding; where it does not,
// `difference` says where. The grabber is the screen grabber of the test (anything with
// grabArea(rect, cursor) answering a result with ok() and image).
template<typename Grabber>
bool screenShows(Grabber &grabber, const QRect &area, const QImage &expected, QString *difference)
{
    const auto grab = grabber.grabArea(area, false);
    if (!grab.ok()) {
        *difference = QStringLiteral("no grab");
        return false;
    }
    const QImage screen = grab.image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (!nearlySame(screen.pixel(x, y), expected.pixel(x, y))) {
                *difference = QStringLiteral("pixel %1,%2 of %3,%4 %5x%6 is #%7, not #%8")
                                  .arg(x)
                                  .arg(y)
                                  .arg(area.x())
                                  .arg(area.y())
                                  .arg(area.width())
                                  .arg(area.height())
                                  .arg(screen.pixel(x, y), 8, 16)
                                  .arg(expected.pixel(x, y), 8, 16);
                return false;
            }
        }
    }
    return true;
}

// Whether the screen shows nothing but `color` over `area`.
template<typename Grabber> bool screenShowsOnly(Grabber &grabber, const QRect &area, const QColor &color)
{
    QImage plain(area.size(), QImage::Format_RGB32);
    plain.fill(color);
    QString difference;
    return screenShows(grabber, area, plain, &difference);
}

// A plain window of `color` over `frame`, once the screen shows it; none when it never does.
template<typename Grabber>
std::unique_ptr<PatternWindow> showBackdrop(Grabber &grabber, const QRect &frame, const QColor &color)
{
    std::unique_ptr<PatternWindow> backdrop = PatternWindow::showSolid(frame, color);
    if (!backdrop || !QTest::qWaitFor([&] { return screenShowsOnly(grabber, frame, color); }, 5000))
        return nullptr;
    return backdrop;
}
