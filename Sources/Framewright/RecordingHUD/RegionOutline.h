#pragma once

#include "Framewright/Design/HUDPanel.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <array>
#include <memory>

// What the outline draws round an area of w × h points, in a view that leaves `margin` points round
// it: a white hairline on the first band of points outside the area, a dark hairline on the next one
// and the corner brackets on the three bands outside it. Nothing is drawn inside the area, because a
// recording of the area would catch it.
class RegionOutlineView : public QWidget
{
    Q_OBJECT

public:
    RegionOutlineView(QSize area, int margin, QColor brackets, QWidget *parent = nullptr);

    // Where the area lies in the view.
    QRect hole() const { return QRect(QPoint(m_margin, m_margin), m_area); }
    // Every pixel the view paints, as a region of the view (never meeting the hole).
    QRegion paintedRegion() const;
    // The four bands of the margin round the hole: above, below, left, right.
    std::array<QRect, 4> bands() const;
    // Paints the part of the view that lies in `band` (view coordinates) at the painter's origin.
    void paintBand(QPainter &painter, const QRect &band) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintInto(QPainter &painter) const;

    QSize m_area;
    int m_margin;
    QColor m_brackets;
};

// One band of an outline's margin, painted as the whole view would paint it there.
class RegionOutlineBand : public QWidget
{
    Q_OBJECT

public:
    RegionOutlineBand(std::shared_ptr<const RegionOutlineView> outline, const QRect &band, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const RegionOutlineView> m_outline;
    QRect m_band;
};

// The click-through marker round a recorded area: floating panels laid along the four sides of the
// area and shaped to the pixels they paint, so that none of it lies on the area. The owner closes it
// by deleting it.
class RegionOutline
{
public:
    static constexpr int margin = 12;

    // Shows the outline round the area (Qt desktop coordinates, points), a side on each of the next
    // turns of the event loop.
    RegionOutline(const QRect &area, const QColor &brackets);
    ~RegionOutline();
    RegionOutline(const RegionOutline &) = delete;
    RegionOutline &operator=(const RegionOutline &) = delete;

    // The panels that make up the outline so far (one for each side of the area).
    QList<HUDPanel *> panels() const;
    // Whether every side is shown.
    bool isComplete() const;

private:
    struct Band
    {
        QRect band;
        QRegion ink;
    };
    void showNextBand();

    // Never shown: it knows what the outline paints, and the panels paint their parts of it (they
    // share it, as they may outlive the outline by a few turns).
    std::shared_ptr<RegionOutlineView> m_view;
    QList<QPointer<HUDPanel>> m_panels;
    QList<Band> m_pending;
    QPoint m_origin;
    // The context of the later turns: they end with the outline.
    std::unique_ptr<QObject> m_turns;
};
