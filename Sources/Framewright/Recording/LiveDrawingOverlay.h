#pragma once

#include "Framewright/Recording/DrawingCanvas.h"
#include "Framewright/Services/DrawingOverlay.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>
#include <optional>

class HUDPanel;

// Drawing on the screen during a take: one override-redirect window laid exactly over the recorded
// area, holding the drawing canvas. Marks reach the movie because they are on screen.
//
// Drawing off (the start): the window lets every click and wheel through to what lies beneath (an
// empty input shape) while the marks stay and fade. Drawing on: it takes the pointer and, since the
// window manager gives an override-redirect window no focus, the keyboard explicitly; both go back
// when drawing ends, and Escape ends it. Whatever the mode, a small button at the corner of the cover
// under the pointer removes that cover.
//
// Without a compositor the window is shaped to the pixels the canvas paints, and drawing on grabs the
// pointer, because a shaped window takes no clicks where it shows nothing.
//
// Deleting the overlay takes it off the screen. GUI thread only.
class LiveDrawingOverlay : public QObject, public DrawingOverlay
{
    Q_OBJECT

public:
    // area: the recorded area in Qt desktop coordinates.
    LiveDrawingOverlay(const QRect &area, const DrawingCanvas::Settings &settings, bool translucent,
        PreferencesStore *preferences, QObject *parent = nullptr);
    ~LiveDrawingOverlay() override;

    bool isDrawing() const override { return m_drawing; }
    void beginDrawing() override;
    void endDrawing() override;
    void clearCanvas() override;

    DrawingCanvas *canvas() const { return m_canvas.get(); }
    QRect area() const { return m_area; }
    // The X window of the drawing (recorded into the movie).
    quint32 windowID() const;

Q_SIGNALS:
    void drawingChanged(bool drawing);
    // Marks, tools or the mode changed.
    void changed();

private:
    void pointerMoved();
    void showRemoveButton(qint64 id, const QPoint &corner);
    void hideRemoveButton();
    void removeTarget();
    void applyShape();
    void setClickThrough(bool through);

    QRect m_area;
    std::unique_ptr<DrawingCanvas> m_canvas;
    bool m_drawing = false;
    std::optional<quint32> m_focusBefore;
    bool m_pointerGrabbed = false;
    QTimer m_pointerWatch;
    QPointer<HUDPanel> m_removeButton;
    std::optional<qint64> m_removeTarget;
};
