#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class CapturePlatform;
class KeyboardHold;

// The window picker's cover of one display. Like the area overlay it is opaque and shows the
// display's still taken before it mapped (the display cannot leave our windows out of a grab and has no
// translucency without a compositor), dimmed everywhere but the highlighted target. It bypasses the
// window manager and takes its geometry from the screen.
class WindowPickerOverlay : public QWidget
{
    Q_OBJECT

public:
    // `platform` holds the keyboard for the overlay; none leaves it to the focus (offscreen).
    WindowPickerOverlay(quint32 displayID, const QImage &still, CapturePlatform *platform);
    ~WindowPickerOverlay() override;

    quint32 displayID() const { return m_displayID; }
    // The highlight in this overlay's own coordinates; nothing dims the whole display.
    void setHighlight(const std::optional<QRectF> &highlight);
    std::optional<QRectF> highlight() const { return m_highlight; }

    // Covers the geometry (Qt coordinates) above everything.
    void present(const QRect &geometry);
    void takeKeyboard();
    void releaseKeyboard();
    bool holdsKeyboard() const;

    // The picker's camera cursor: a white camera with a dark halo, its hot spot in the middle.
    static QCursor cameraCursor();

Q_SIGNALS:
    void pointerMoved();
    // A primary click, with the modifiers held at it.
    void clicked(Qt::KeyboardModifiers modifiers);
    void cancelled();
    void areaRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint32 m_displayID = 0;
    QImage m_still;
    std::optional<QRectF> m_highlight;
    KeyboardHold *m_keyboard = nullptr;
};
