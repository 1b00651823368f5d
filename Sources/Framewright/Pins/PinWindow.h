#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class PinModel;
class PinStrip;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// One pin: a captured image floating above ordinary windows on every desktop until it is closed. The
// inside moves it (the window manager's move), a 6 pt band along the edges resizes it keeping the
// image's proportions, Alt or Ctrl with the wheel zooms it about the pointer, and the strip over its top closes,
// copies, locks and fades it. A click gives it the keyboard; Ctrl+W or Escape close this pin only.
// Pins are ordinary windows to a capture: later screenshots show them.
class PinWindow : public QWidget
{
    Q_OBJECT

public:
    // `frame` is in Qt's desktop coordinates.
    PinWindow(const QImage &image, const QRect &frame);
    ~PinWindow() override;

    const QImage &image() const { return m_image; }
    PinModel &model() const { return *m_model; }
    PinStrip *strip() const { return m_strip; }

    // Puts the full-size image on the clipboard, whatever the pin's size or opacity.
    void copy();
    // Clamped to 0…1; fades the image only, never the strip.
    void setOpacity(double opacity);
    void toggleLock();
    // Shows the pin above others without taking the keyboard.
    void showInFront();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Resize
    {
        QPointF press;
        QPointF pointer;
        QRect frame;
    };

    QSizeF availableSize() const;
    void updateCursor(const QPointF &p);
    void updateStripVisibility();

    QImage m_image;
    QImage m_shown; // at most 16384 pixels along its longer side
    QPixmap m_scaled;
    double m_aspect = 1;
    PinModel *m_model = nullptr;
    PinStrip *m_strip = nullptr;
    QGraphicsOpacityEffect *m_stripOpacity = nullptr;
    QPointer<QPropertyAnimation> m_stripFade;
    std::optional<Resize> m_resize;
    std::optional<QPointF> m_movePress;
};
