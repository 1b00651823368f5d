/*
 * Puts known pictures on screen and compares images pixel by pixel. pattern() or solid() makes the
 * picture, showAt() opens a window for it and waits until it is exposed, and paintEvent() draws it
 * unchanged; showSolid() builds on showAt() and also gives the X server the colour. samePixels()
 * then judges a capture against the picture.
 */
#include "Support/PatternWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <xcb/xcb.h>

// Pixel (300, 520) gets red 44, green 8 and blue 128 + 32 + 16 = 176. Blue tells tiles apart up to
// 2048x1024; beyond that values recur, as tile (0, 4) has the blue of tile (1, 0).
QImage PatternWindow::pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb(x & 255, y & 255, (128 + (x >> 8) * 32 + (y >> 8) * 8) & 255);
    }
    return image;
}

QImage PatternWindow::solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

PatternWindow::PatternWindow(const QImage &picture, Qt::WindowFlags extraFlags) : m_picture(picture)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | extraFlags);
    // A 200x100 picture with a device pixel ratio of 2 needs a 100x50 window to land on the same
    // screen pixels.
    resize(picture.deviceIndependentSize().toSize());
}

void PatternWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces what is there, so a translucent picture is not blended with old
    // contents.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), m_picture.deviceIndependentSize()), m_picture);
}

// Stops at the first mismatch, row by row from the top. `difference` is written only when the
// answer is false.
bool samePixels(const QImage &a, const QImage &b, QString *difference)
{
    if (a.size() != b.size()) {
        if (difference)
            *difference
                = QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
        return false;
    }
    // One common format lets rows be compared as 32-bit values, whatever the sources were stored
    // as.
    const QImage ca = a.convertToFormat(QImage::Format_RGB32);
    const QImage cb = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ca.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(ca.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(cb.constScanLine(y));
        for (int x = 0; x < ca.width(); ++x) {
            // The top byte of RGB32 carries no colour, so it is forced equal on both sides.
            if ((ra[x] | 0xff000000u) != (rb[x] | 0xff000000u)) {
                if (difference)
                    *difference = QStringLiteral("pixel (%1, %2): %3 and %4")
                                      .arg(x)
                                      .arg(y)
                                      .arg(ra[x] & 0xffffff, 6, 16, QLatin1Char('0'))
                                      .arg(rb[x] & 0xffffff, 6, 16, QLatin1Char('0'));
                return false;
            }
        }
    }
    return true;
}

std::unique_ptr<PatternWindow> PatternWindow::showAt(
    const QImage &picture, const QPoint &at, Qt::WindowFlags extraFlags)
{
    auto window = std::make_unique<PatternWindow>(picture, extraFlags);
    window->setPosition(at);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

std::unique_ptr<PatternWindow> PatternWindow::showSolid(
    const QRect &frame, const QColor &color, Qt::WindowFlags extraFlags)
{
    std::unique_ptr<PatternWindow> window = showAt(solid(frame.size(), color), frame.topLeft(), extraFlags);
    if (!window)
        return nullptr;
    // The server fills what a closing window of the program uncovers at once, as it does for most X
    // programs. Otherwise the stale pixels would last until this process repaints, which it cannot
    // while a test waits on xdotool, and a recording would catch them.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        // A colour given as HSV is turned to RGB first. The value is packed as 0xRRGGBB: (255,
        // 128, 0) becomes 0xff8000.
        const QColor rgb = color.toRgb();
        const uint32_t pixel = uint32_t(rgb.red()) << 16 | uint32_t(rgb.green()) << 8 | uint32_t(rgb.blue());
        xcb_change_window_attributes(x11->connection(), xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
        // xcb buffers requests; without the flush the server might learn the colour too late.
        xcb_flush(x11->connection());
    }
    return window;
}
