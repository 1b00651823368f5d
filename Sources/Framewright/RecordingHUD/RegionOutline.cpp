#include "Framewright/RecordingHUD/RegionOutline.h"

#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/Screens/ScreenList.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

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

namespace {

// What paints the sides, in device pixels of the screen that shows the area's centre and at their
// places on the root window. The screens are read now, on the caller's thread; the painting is left
// to the caller of the answer.
std::function<QList<InkWindows::Piece>()> sidesPainter(const QRect &area, const QColor &brackets)
{
    const QList<ScreenDescription> screens = ScreenList::current();
    const auto shows = std::find_if(screens.begin(), screens.end(),
        [centre = area.center()](const ScreenDescription &screen) { return screen.geometry.contains(centre); });
    qreal scale = 1;
    QPoint corner = area.topLeft();
    if (!screens.isEmpty()) {
        const ScreenDescription &screen = shows != screens.end() ? *shows : screens.first();
        scale = screen.scale;
        const QPointF at = GlobalCoordinates::logicalToNative(
            QRectF(area), { QRectF(screen.geometry), QRectF(screen.nativeGeometry) })
                               .topLeft();
        corner = QPoint(int(std::round(at.x())), int(std::round(at.y())));
    }
    const RegionOutlineInk ink(area.size(), RegionOutline::margin, brackets);
    const QPoint origin = corner - QPoint(ink.marginPixels(scale), ink.marginPixels(scale));
    return [ink, scale, origin] {
        QList<InkWindows::Piece> sides;
        for (RegionOutlineInk::PaintedBand &band : ink.paintedBands(scale))
            sides.append({ band.band.translated(origin), std::move(band.pixels), std::move(band.ink) });
        return sides;
    };
}

} // namespace

// Painting the sides is some ten milliseconds for a screen-sized area, and each window of Qt's would
// be a few round trips to the X server: the GUI thread spends that moment on the windows that make
// way for the outline and on those that come with it, while the server repaints what they uncovered.
RegionOutline::RegionOutline(const QRect &area, const QColor &brackets)
    : m_windows(sidesPainter(area, brackets), QStringLiteral("Lumatrope Recording Outline"))
{ }
