#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

// Paints the dimming black over its whole rectangle but the hole.
class DimView : public QWidget
{
    Q_OBJECT

public:
    DimView(const QRect &hole, QSize size, QWidget *parent = nullptr);
    QRect hole() const { return m_hole; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_hole;
};

// The darkened surround of a recorded area: one click-through window over the first screen that
// meets the area, shaped with a hole of exactly the area, so that the recording sees none of it.
// Faded in when shown. The owner takes it away by deleting it.
//
// The window manager never manages it (override-redirect) and it takes no input at all (an empty
// input shape): a managed window is put in a frame of the window manager's, and that frame would
// catch every click on the dimmed screen, the take's own controls included. Unmanaged, it lies
// above every ordinary window on every workspace; keepBelow() tucks it under the take's controls.
class RecordingDim
{
public:
    // Nothing when no screen meets the area (Qt desktop coordinates, points), or when no compositor
    // runs: a translucent dim cannot be shown then, and an opaque one would black out the screen.
    static std::unique_ptr<RecordingDim> make(const QRect &area);
    ~RecordingDim();
    RecordingDim(const RecordingDim &) = delete;
    RecordingDim &operator=(const RecordingDim &) = delete;

    QWidget *window() const { return m_window; }

    // Stacks the dim just under `controls` (a shown top-level window), so that they are seen
    // undimmed. Again after the window manager restacks them; nothing where they are not mapped.
    void keepBelow(QWidget *controls);

    // The hole of an area on a screen, in the screen window's coordinates.
    static QRect hole(const QRect &area, const QRect &screen);

private:
    RecordingDim(const QRect &area, const QRect &screen);
    QPointer<DimView> m_window;
};
