#pragma once

#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

class QPainter;

// The strip of key caps that a recording shows: its measures, its place inside an area and its
// painting, shared by the take's keystroke overlay and the record bar's preview.
namespace KeyStrip {

// Distance of the strip from the area's edges.
constexpr int edge = 24;

// The height of one cap: 32 points at the smallest size, 56 at the largest.
double capHeight(double keystrokeSize);
// The strip's whole size for these caps (the glass plate included when the settings ask for it).
QSize size(const QStringList &caps, const RecordingSettings &settings);
// Where a strip of `strip` size sits inside an area of `area` size, by the keystroke position.
QRect place(QSize strip, QSize area, KeystrokePosition position);
// Paints the strip into `rect` (as large as size() answers).
void paint(
    QPainter &painter, const QRect &rect, const QStringList &caps, const RecordingSettings &settings, bool translucent);

} // namespace KeyStrip

// A view over an area that shows a strip of caps at its place; empty caps show nothing. The area
// starts `lead` points in from the view's left and top edges.
class KeyStripView : public QWidget
{
    Q_OBJECT

public:
    KeyStripView(const RecordingSettings &settings, QSize area, int lead = 0, QWidget *parent = nullptr);

    QStringList caps() const { return m_caps; }
    void setCaps(const QStringList &caps);
    // Where the strip lies in the view now; empty without caps.
    QRect stripRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecordingSettings m_settings;
    QSize m_area;
    int m_lead = 0;
    QStringList m_caps;
};
