#include "Framewright/RecordingHUD/RegionOutline.h"

#include "Framewright/Design/HUDPanel.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"
#include "Platform/X11/ServerCatchUp.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

RegionOutlineView::RegionOutlineView(QSize area, int margin, QColor brackets, QWidget *parent)
    : QWidget(parent), m_ink(area, margin, std::move(brackets))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(m_ink.size());
}

void RegionOutlineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_ink.paint(painter);
}

RegionOutlineBand::RegionOutlineBand(QImage pixels, QWidget *parent) : QWidget(parent), m_pixels(std::move(pixels))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(m_pixels.size());
}

void RegionOutlineBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_pixels);
}

RegionOutline::RegionOutline(const QRect &area, const QColor &brackets)
    : m_origin(area.topLeft() - QPoint(margin, margin)), m_turns(std::make_unique<QObject>())
{
    // One window for each band of the margin rather than one round the whole area: a window's
    // pixels are memory the first paint has to touch, and for a screen-sized area that alone kept
    // the GUI thread busy for tens of milliseconds, all of it for a hole nobody sees.
    // The bands are painted, and their shapes read, on a worker: for a screen-sized area that is
    // some ten milliseconds, which the GUI thread spends just then on the windows that make way for
    // the outline and on those that come with it.
    using Bands = QList<RegionOutlineInk::PaintedBand>;
    auto *painting = new QFutureWatcher<Bands>(m_turns.get());
    QObject::connect(painting, &QFutureWatcherBase::finished, m_turns.get(), [this, painting] {
        m_pending = painting->result();
        m_painted = true;
        painting->deleteLater();
        // Each window is a few round trips to the X server, which is often busy just then with the
        // windows that made way for the outline: one window a turn, each once the server has caught
        // up, keeps the GUI thread answering.
        if (!m_pending.isEmpty())
            ServerCatchUp::then(m_turns.get(), [this] { showNextBand(); });
    });
    const RegionOutlineInk ink(area.size(), margin, brackets);
    painting->setFuture(QtConcurrent::run([ink] { return ink.paintedBands(); }));
}

void RegionOutline::showNextBand()
{
    if (m_pending.isEmpty())
        return;
    RegionOutlineInk::PaintedBand next = m_pending.takeFirst();
    auto *panel = new HUDPanel(new RegionOutlineBand(std::move(next.pixels)), HUDPanel::floating);
    panel->setObjectName(QStringLiteral("RegionOutline"));
    panel->setWindowTitle(QStringLiteral("Lumatrope Recording Outline"));
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setWindowFlag(Qt::WindowTransparentForInput);
    panel->setGeometry(QRect(m_origin + next.band.topLeft(), next.band.size()));
    // Shaped to its ink: an X11 recording of the area sees none of the outline, and without a
    // compositor the unpainted margin is not an opaque frame.
    panel->setMask(next.ink);
    panel->orderFrontRegardless();
    m_panels.append(panel);
    if (!m_pending.isEmpty())
        ServerCatchUp::then(m_turns.get(), [this] { showNextBand(); });
}

bool RegionOutline::isComplete() const
{
    return m_painted && m_pending.isEmpty();
}

RegionOutline::~RegionOutline()
{
    // Gone from the screen at once; the windows themselves are taken down once what follows the
    // outline (a record, a card, a mixdown) is under way.
    for (const QPointer<HUDPanel> &panel : std::as_const(m_panels)) {
        if (panel)
            panel->hide();
    }
    deleteOnLaterTurns(m_panels, afterWorkDelayMs);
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
