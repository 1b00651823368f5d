#pragma once

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/RecordingHUD/RegionOutlineInk.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <memory>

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

// One band of an outline's margin, showing the pixels painted for it.
class RegionOutlineBand : public QWidget
{
    Q_OBJECT

public:
    explicit RegionOutlineBand(QImage pixels, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_pixels;
};

// The click-through marker round a recorded area: floating panels laid along the four sides of the
// area and shaped to the pixels they paint, so that none of it lies on the area. The owner closes it
// by deleting it.
class RegionOutline
{
public:
    static constexpr int margin = 12;

    // Shows the outline round the area (Qt desktop coordinates, points): its sides are painted on a
    // worker thread, then shown a side on each of the next turns of the event loop.
    RegionOutline(const QRect &area, const QColor &brackets);
    ~RegionOutline();
    RegionOutline(const RegionOutline &) = delete;
    RegionOutline &operator=(const RegionOutline &) = delete;

    // The panels that make up the outline so far (one for each side of the area).
    QList<HUDPanel *> panels() const;
    // Whether every side is shown.
    bool isComplete() const;

private:
    void showNextBand();

    QList<QPointer<HUDPanel>> m_panels;
    bool m_painted = false;
    QList<RegionOutlineInk::PaintedBand> m_pending;
    QPoint m_origin;
    // The context of the painting's answer and of the later turns: they end with the outline.
    std::unique_ptr<QObject> m_turns;
};
