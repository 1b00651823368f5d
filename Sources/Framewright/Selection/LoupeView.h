#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <utility>

// The round magnifier that follows the drawn crosshair: 17 × 17 screen pixels around the pointer,
// 8 points per pixel on a faint grid, the pixel under the pointer framed. 200 × 200 points with the
// 112-point lens in the middle; mouse events pass through it.
class LoupeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 200;
    static constexpr int lensDiameter = 112;
    static constexpr int cell = 8;
    static constexpr int reach = 8; // pixels shown on each side of the centre pixel

    explicit LoupeView(QWidget *parent = nullptr);

    // Stores the image and the pixel under the pointer (image coordinates, origin top-left); repaints
    // only when either changed (the image compared by identity).
    void show(const QImage &image, const QPoint &pixel);
    QPoint pixel() const { return m_pixel; }
    qint64 imageKey() const { return m_image.cacheKey(); }
    // Hands over the stored image, leaving none.
    QImage takeImage() { return std::exchange(m_image, QImage()); }

    // The lens circle within the view.
    static QRectF lens();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QPoint m_pixel;
};
