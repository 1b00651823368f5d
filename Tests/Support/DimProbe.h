#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdlib>

// Whether the selection overlay's dim lies over a picture on screen: at `probe` (in the picture) the
// screen shows the picture's pixel darkened to 58 %. The grabber is the screen grabber of the
// test (anything with grabArea(rect, cursor) answering a result with ok() and image).
template<typename Grabber> bool dimmedAt(Grabber &grabber, const QImage &picture, QPoint pictureOnScreen, QPoint probe)
{
    const auto grab = grabber.grabArea(QRect(pictureOnScreen + probe, QSize(1, 1)), false);
    if (!grab.ok())
        return false;
    const QRgb shown = grab.image.pixel(0, 0);
    const QRgb under = picture.pixel(probe);
    const auto near = [](int value, int channel) { return std::abs(value - qRound(channel * 0.58)) <= 2; };
    return near(qRed(shown), qRed(under)) && near(qGreen(shown), qGreen(under)) && near(qBlue(shown), qBlue(under));
}
