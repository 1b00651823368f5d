#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <memory>

class QElapsedTimer;
class QTimer;

// The picture of a fresh capture flashing white where it was taken and springing, its corners
// curving, into the place of its quick-access card. The window is the flying card itself, moved and
// resized every frame and rounded by its shape, so it needs no compositor; it bypasses the window
// manager and takes no input. It only draws: its owner decides when the card lands and when the
// window goes. GUI thread only.
class ShutterFlight : public QWidget
{
    Q_OBJECT

public:
    static constexpr double flashSeconds = 0.06;
    static constexpr double springSeconds = 0.32;
    static constexpr double landSeconds = flashSeconds + springSeconds; // 0.38
    static constexpr double closeAfterLanding = 0.15;

    // The state of the flight a number of seconds after its start.
    struct Frame
    {
        QRectF rect; // desktop coordinates
        double radius = 0;
        double veil = 0; // opacity of the white flash
        double shadow = 0; // opacity of the shadow
    };
    static Frame frame(double seconds, const QRectF &from, const QRectF &to, bool reduceMotion);

    // from and to in Qt's desktop coordinates.
    ShutterFlight(const QImage &image, const QRectF &from, const QRectF &to, bool reduceMotion);
    ~ShutterFlight() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step();

    QImage m_image;
    QRectF m_from;
    QRectF m_to;
    bool m_reduceMotion;
    Frame m_frame;
    QTimer *m_ticker = nullptr;
    std::unique_ptr<QElapsedTimer> m_elapsed;
};
