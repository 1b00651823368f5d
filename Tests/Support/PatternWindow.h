#pragma once

#include <QImage>
#include <QRasterWindow>

#include <memory>

// A frameless top-level window that paints a known picture, so that a capture can be compared with
// what it drew pixel for pixel.
class PatternWindow : public QRasterWindow
{
public:
    // Every pixel of the pattern differs from its neighbours: red and green follow x and y, blue tells
    // 256-pixel tiles apart.
    static QImage pattern(const QSize &size);
    static QImage solid(const QSize &size, const QColor &color);

    explicit PatternWindow(const QImage &picture, Qt::WindowFlags extraFlags = {});
    // The picture in a window at `at`, shown and exposed; none when it never was.
    static std::unique_ptr<PatternWindow> showAt(
        const QImage &picture, const QPoint &at, Qt::WindowFlags extraFlags = {});
    // A window of one colour over `frame`, shown and exposed; none when it never was.
    static std::unique_ptr<PatternWindow> showSolid(
        const QRect &frame, const QColor &color, Qt::WindowFlags extraFlags = {});
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

// Whether two images have the same pixels (compared as opaque 32-bit RGB).
bool samePixels(const QImage &a, const QImage &b, QString *difference = nullptr);
