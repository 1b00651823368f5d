#pragma once

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Recording/ClickRingStyle.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

class InputWatch;

// Draws the rings of a click overlay; the overlay feeds it presses and the time.
class ClickRingsView : public QWidget
{
    Q_OBJECT

public:
    ClickRingsView(const ClickRingStyle &style, QSize size, QWidget *parent = nullptr);

    // A ring at a point of the view, born at `now` (seconds on the overlay's clock).
    void addRing(const QPointF &centre, double now);
    // Drops the rings that have run their course; answers whether any is left.
    bool advance(double now);
    int ringCount() const { return int(m_rings.size()); }
    // Every pixel the rings paint now, for shaping a window that cannot be translucent.
    QRegion paintedRegion() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Ring
    {
        QPointF centre;
        double born = 0;
        ClickRingStyle::Timing timing;
    };
    // Calls `use` with each ring that shows at `m_now`, and its frame.
    void forEachFrame(const std::function<void(const Ring &, const ClickRingStyle::Frame &)> &use) const;
    // The squares the rings' frames at `m_now` lie in.
    QRegion ringBounds() const;
    void repaintRings();

    ClickRingStyle m_style;
    QList<Ring> m_rings;
    double m_now = 0;
    QRegion m_painted; // what the last repaint asked for
};

// The click rings of a take: a click-through window exactly over the recorded area, which lies in the
// recording, so each mouse-button press anywhere on the screen that lands inside the area leaves a
// short-lived ring at the pointer in the movie. Presses outside the area, and presses while `isMuted`
// answers true (the user draws on the screen), draw nothing. Deleting the overlay takes it down.
class ClickOverlay : public QObject
{
    Q_OBJECT

public:
    // `area` in Qt desktop coordinates. Shown and listening at once when `input` can start.
    ClickOverlay(const QRect &area, const RecordingSettings &settings, InputWatch &input, QObject *parent = nullptr);
    ~ClickOverlay() override;

    std::function<bool()> isMuted = [] { return false; };

    HUDPanel *window() const { return m_panel; }
    ClickRingsView *view() const { return m_view; }
    // One press at a point in Qt desktop coordinates.
    void click(const QPoint &position);

private:
    void tick();
    void reshape();

    QPointer<HUDPanel> m_panel;
    ClickRingsView *m_view = nullptr;
    QTimer m_frames;
    QElapsedTimer m_clock;
    QRect m_area;
    bool m_translucent = false;
};
