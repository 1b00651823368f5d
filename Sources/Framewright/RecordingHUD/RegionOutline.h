#pragma once

#include "Framewright/RecordingHUD/RegionOutlineInk.h"
#include "Platform/X11/Windows/InkWindows.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QWidget>

// The outline's ink in a widget of its own, as one window round the whole area would show it.
class RegionOutlineView : public QWidget
{
    Q_OBJECT

public:
    RegionOutlineView(QSize area, int margin, QColor brackets, QWidget *parent = nullptr);

    // Where the area lies in the view.
    QRect hole() const { return m_ink.hole(); }
    // Every pixel the view paints, as a region of the view (never meeting the hole).
    QRegion paintedRegion() const { return m_ink.paintedRegion(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RegionOutlineInk m_ink;
};

// The click-through marker round a recorded or scrolled area: its margin's four sides, each a window
// of bare pixels shaped to the ink it shows, so that none of it lies on the area. They are painted
// and shown on a worker thread (see InkWindows). The owner closes it by deleting it.
class RegionOutline
{
public:
    static constexpr int margin = 12;

    // Shows the outline round the area (Qt desktop coordinates, points), drawn in device pixels of
    // the screen that shows the area's centre.
    RegionOutline(const QRect &area, const QColor &brackets);
    // Off the screen at once.
    ~RegionOutline() = default;
    RegionOutline(const RegionOutline &) = delete;
    RegionOutline &operator=(const RegionOutline &) = delete;

    // The window ids of the outline's sides once they are all shown; empty where nothing shows
    // (offscreen).
    QFuture<QList<quint32>> shown() const { return m_windows.shown(); }

private:
    InkWindows m_windows;
};
