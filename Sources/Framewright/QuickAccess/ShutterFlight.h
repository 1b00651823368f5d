#pragma once

#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QWidget>

#include <memory>

class CapturePlatform;
class QElapsedTimer;
class QTimer;

// The picture of a fresh capture flashing white where it was taken and springing, its corners
// curving, into the place of its quick-access card. The window spans the whole path and its shape is
// the flying card, rounded, so it needs no compositor; it bypasses the window manager and takes no
// input. It only draws: its owner decides when the card lands and when the window goes. GUI thread
// only.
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

    // How a frame is painted: white under the picture where the flash or the picture's own
    // transparency shows it, and the picture at the opacity that leaves the flash's share of white.
    // White at opacity v over the picture is the picture at 1 - v over white.
    struct FlashPaint
    {
        bool whiteUnder = false;
        double pictureOpacity = 1;
    };
    static FlashPaint flashPaint(double veil, bool pictureHasAlpha);

    // Every place the card passes through, in desktop coordinates.
    static QRect pathBounds(const QRectF &from, const QRectF &to, bool reduceMotion);
    // The window's frame: the path and the whole screen it lies on, so that a later flight over any
    // area of that screen can fly the same window again.
    static QRect windowBounds(const QRectF &from, const QRectF &to, bool reduceMotion);
    // A frame's card in the window's own coordinates, and its rounded shape.
    static QRect cardRect(const QRectF &frameRect, const QPoint &windowOrigin);
    static QRegion cardShape(const QRect &card, double radius);

    // The X windows of the flights on screen now: a grab leaves them out, so that the next capture
    // taken while a picture is still flying shows neither its flash nor its card.
    static QSet<quint32> visibleWindowIDs();

    // from and to in Qt's desktop coordinates. The platform's fences pace the frames to the display
    // server; it outlives the flight.
    ShutterFlight(
        CapturePlatform &platform, const QImage &image, const QRectF &from, const QRectF &to, bool reduceMotion);
    ~ShutterFlight() override;

    // A window that has flown is kept hidden for the next flight on the same screen: at 4K a new
    // window's backing store costs the X server a tenth of a second of page faults at its first
    // frame, during which the GUI thread waits for the server.
    void park();
    bool isParked() const { return m_parked; }
    // Whether a parked window can fly that path: its window has exactly the path's window bounds.
    bool canFly(const QRectF &from, const QRectF &to, bool reduceMotion) const;
    // Flies a parked window again; its clock starts now.
    void fly(const QImage &image, const QRectF &from, const QRectF &to, bool reduceMotion);

    // A parked or closed window stays out of sight, whoever asks to show it: a grab hides a flight in
    // the air and shows it again when it is done, and the flight may have landed meanwhile.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The flight's first frame, now.
    void startClock();
    void takeOff();
    void step();

    CapturePlatform &m_platform;
    QImage m_image;
    QRectF m_from;
    QRectF m_to;
    bool m_reduceMotion;
    Frame m_frame;
    QPoint m_origin; // of the window, in desktop coordinates
    QRect m_card; // in the window
    bool m_closed = false;
    bool m_parked = false;
    quint32 m_fence = 0; // asked after the last frame went to the server
    QTimer *m_ticker = nullptr;
    std::unique_ptr<QElapsedTimer> m_elapsed;
};
