#include "Framewright/RecordingHUD/RegionOutline.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/CornerBrackets.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"

#include <QBitmap>
#include <QImage>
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

void RegionOutlineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintInto(painter);
}

void RegionOutlineView::paintBand(QPainter &painter, const QRect &band) const
{
    painter.translate(-band.topLeft());
    paintInto(painter);
}

RegionOutlineBand::RegionOutlineBand(
    std::shared_ptr<const RegionOutlineView> outline, const QRect &band, QWidget *parent)
    : QWidget(parent), m_outline(std::move(outline)), m_band(band)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(band.size());
}

void RegionOutlineBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_outline->paintBand(painter, m_band);
}

RegionOutline::RegionOutline(const QRect &area, const QColor &brackets)
    : m_view(std::make_shared<RegionOutlineView>(area.size(), margin, brackets))
    , m_origin(area.topLeft() - QPoint(margin, margin))
    , m_turns(std::make_unique<QObject>())
{
    // One window for each band of the margin rather than one round the whole area: a window's
    // pixels are memory the first paint has to touch, and for a screen-sized area that alone kept
    // the GUI thread busy for tens of milliseconds, all of it for a hole nobody sees.
    const QRegion painted = m_view->paintedRegion();
    for (const QRect &band : m_view->bands()) {
        const QRegion ink = painted & band;
        // An empty mask would show the whole window.
        if (!band.isEmpty() && !ink.isEmpty())
            m_pending.append({ band, ink });
    }
    // Each window is a few round trips to the X server, which is often busy just then with the
    // windows that made way for the outline: one window a turn keeps the GUI thread answering.
    onLaterTurn(m_turns.get(), [this] { showNextBand(); });
}

void RegionOutline::showNextBand()
{
    if (m_pending.isEmpty())
        return;
    const auto [band, ink] = m_pending.takeFirst();
    auto *panel = new HUDPanel(new RegionOutlineBand(m_view, band), HUDPanel::floating);
    panel->setObjectName(QStringLiteral("RegionOutline"));
    panel->setWindowTitle(QStringLiteral("Lumatrope Recording Outline"));
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setWindowFlag(Qt::WindowTransparentForInput);
    panel->setGeometry(QRect(m_origin + band.topLeft(), band.size()));
    // Shaped to its ink: an X11 recording of the area sees none of the outline, and without a
    // compositor the unpainted margin is not an opaque frame.
    panel->setMask(ink.translated(-band.topLeft()));
    panel->orderFrontRegardless();
    m_panels.append(panel);
    if (!m_pending.isEmpty())
        onLaterTurn(m_turns.get(), [this] { showNextBand(); });
}

bool RegionOutline::isComplete() const
{
    return m_pending.isEmpty();
}

RegionOutline::~RegionOutline()
{
    // Gone from the screen at once; the windows themselves are taken down on later turns.
    for (const QPointer<HUDPanel> &panel : std::as_const(m_panels)) {
        if (panel)
            panel->hide();
    }
    deleteOnLaterTurns(m_panels);
}

QList<HUDPanel *> RegionOutline::panels() const
{
    QList<HUDPanel *> shown;
    for (const QPointer<HUDPanel> &panel : m_panels) {
        if (panel)
            shown.append(panel.data());
    }
    return shown;
}
