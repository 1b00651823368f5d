#pragma once

#include "Framewright/Design/HUDPanel.h"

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
class RecordingDim
{
public:
    // Nothing when no screen meets the area (Qt desktop coordinates, points), or when no compositor
    // runs: a translucent dim cannot be shown then, and an opaque one would black out the screen.
    static std::unique_ptr<RecordingDim> make(const QRect &area);
    ~RecordingDim();
    RecordingDim(const RecordingDim &) = delete;
    RecordingDim &operator=(const RecordingDim &) = delete;

    HUDPanel *window() const { return m_window; }

    // The hole of an area on a screen, in the screen window's coordinates.
    static QRect hole(const QRect &area, const QRect &screen);

private:
    RecordingDim(const QRect &area, const QRect &screen);
    QPointer<HUDPanel> m_window;
};
