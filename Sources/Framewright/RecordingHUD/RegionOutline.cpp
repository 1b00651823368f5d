#include "Framewright/RecordingHUD/RegionOutline.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/CornerBrackets.h"

#include <QBitmap>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <array>

RegionOutlineView::RegionOutlineView(QSize area, int margin, QColor brackets, QWidget *parent)
    : QWidget(parent), m_area(area), m_margin(margin), m_brackets(std::move(brackets))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(area + QSize(2 * margin, 2 * margin));
}

void RegionOutlineView::paintInto(QPainter &painter) const
{
    const QRectF area = QRectF(hole());
    // Each hairline's pen runs along the middle of its band of points.
    painter.setPen(QPen(Theme::frame(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setPen(QPen(Theme::frameOutline(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawRect(area.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setPen(QPen(m_brackets, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(CornerBrackets(21).path(area.adjusted(-1.5, -1.5, 1.5, 1.5)));
}

std::array<QRect, 4> RegionOutlineView::bands() const
{
    const QRect inner = hole();
    return { QRect(0, 0, width(), inner.top()), QRect(0, inner.bottom() + 1, width(), height() - inner.bottom() - 1),
        QRect(0, inner.top(), inner.left(), inner.height()),
        QRect(inner.right() + 1, inner.top(), width() - inner.right() - 1, inner.height()) };
}

QRegion RegionOutlineView::paintedRegion() const
{
    // Only the margin round the hole is read: a region made from a bitmap of the whole view costs
    // tens of milliseconds for a screen-sized area, nearly all of it spent on the empty hole.
    QRegion painted;
    for (const QRect &band : bands()) {
        if (band.isEmpty())
            continue;
        QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(-band.topLeft());
            paintInto(painter);
        }
        painted += QRegion(QBitmap::fromImage(image.createAlphaMask())).translated(band.topLeft());
    }
    return painted;
}

void RegionOutlineView::paintEvent(QPaintEvent *event)
{
    // Only the margin is ever shown (the window is shaped to its ink): the hole, a screen's worth of
    // pixels for a large area, is left alone, which makes the first paint tens of milliseconds shorter.
    QRegion margin;
    for (const QRect &band : bands())
        margin += band;
    QPainter painter(this);
    painter.setClipRegion(margin & event->region());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintInto(painter);
}

RegionOutline::RegionOutline(const QRect &area, const QColor &brackets)
{
    auto *view = new RegionOutlineView(area.size(), margin, brackets);
    m_panel = new HUDPanel(view, HUDPanel::floating);
    m_panel->setObjectName(QStringLiteral("RegionOutline"));
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Recording Outline"));
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setWindowFlag(Qt::WindowTransparentForInput);
    // The view paints every pixel the shape lets through; a background under the whole area would
    // only fill the hole nobody sees.
    m_panel->setAutoFillBackground(false);
    m_panel->setAttribute(Qt::WA_NoSystemBackground);
    m_panel->setGeometry(area.adjusted(-margin, -margin, margin, margin));
    // Shaped to its ink: an X11 recording of the area sees none of the outline, and without a
    // compositor the unpainted margin is not an opaque frame.
    m_panel->setMask(view->paintedRegion());
    m_panel->orderFrontRegardless();
}

RegionOutline::~RegionOutline()
{
    delete m_panel.data();
}
