#include "Framewright/Editor/EditorCropView.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/SizeUnit.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorCanvasView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

constexpr double handle = 10;
constexpr double minimumSide = 8;

double alignedToDevice(double value, double ratio)
{
    return std::round(value * ratio) / ratio;
}

// Four L shapes around the rectangle, each from the end of its vertical arm through the corner.
QPainterPath bracketPath(const QRectF &around)
{
    const QRectF r = around.adjusted(-1.5, -1.5, 1.5, 1.5);
    const double arm = std::clamp(std::min(r.width(), r.height()) * 0.5 - 3, 2.0, 19.0);
    QPainterPath path;
    const auto corner = [&](const QPointF &c, double dx, double dy) {
        path.moveTo(c + QPointF(0, dy * arm));
        path.lineTo(c);
        path.lineTo(c + QPointF(dx * arm, 0));
    };
    corner(r.bottomLeft(), 1, -1);
    corner(r.bottomRight(), -1, -1);
    corner(r.topLeft(), 1, 1);
    corner(r.topRight(), -1, 1);
    return path;
}

bool within(const QRectF &rect, const QPointF &p)
{
    return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
}

} // namespace

// ----- Read-out -----

EditorCropReadout::EditorCropReadout(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont EditorCropReadout::numberFont() const
{
    QFont font = Theme::tabular(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    font.setStretch(QFont::Expanded);
    return font;
}

QFont EditorCropReadout::unitFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    return font;
}

void EditorCropReadout::setSize(const QSize &size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

QString EditorCropReadout::text() const
{
    return QStringLiteral("%1 × %2").arg(m_size.width()).arg(m_size.height());
}

QSize EditorCropReadout::sizeHint() const
{
    const int width = QFontMetrics(numberFont()).horizontalAdvance(text()) + 8
        + QFontMetrics(unitFont()).horizontalAdvance(Theme::sizeUnit());
    return QSize(width + 24, 32);
}

void EditorCropReadout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassBackground::paint(painter, QRectF(rect()), GlassShape::capsule(), palette(), false);
    const QFontMetrics numbers(numberFont());
    const int baseline = (height() + numbers.capHeight()) / 2;
    painter.setFont(numberFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(12, baseline, text());
    painter.setFont(unitFont());
    painter.setPen(Theme::ink2().resolve(palette()));
    painter.drawText(12 + numbers.horizontalAdvance(text()) + 8, baseline, Theme::sizeUnit());
}

// ----- Overlay -----

EditorCropView::EditorCropView(EditorCanvasView *canvas, QWidget *parent)
    : QWidget(parent)
    , m_canvas(canvas)
    , m_readout(new EditorCropReadout(this))
    , m_cropRect(QPointF(0, 0), canvas->imageSize())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_readout->resize(0, 0);
}

const QWidget *EditorCropView::readout() const
{
    return m_readout;
}

QSizeF EditorCropView::imageSize() const
{
    return m_canvas ? m_canvas->imageSize() : QSizeF(1, 1);
}

double EditorCropView::scale() const
{
    if (!m_canvas)
        return 1;
    return m_canvas->geometry().width() / std::max(imageSize().width(), 1.0);
}

QRectF EditorCropView::frameRect() const
{
    if (!m_canvas)
        return {};
    const QRectF canvas = m_canvas->geometry();
    const double s = scale();
    const double ratio = devicePixelRatioF();
    const double x0 = alignedToDevice(canvas.left() + m_cropRect.left() * s, ratio);
    const double y0 = alignedToDevice(canvas.top() + m_cropRect.top() * s, ratio);
    const double x1 = alignedToDevice(canvas.left() + m_cropRect.right() * s, ratio);
    const double y1 = alignedToDevice(canvas.top() + m_cropRect.bottom() * s, ratio);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QPointF EditorCropView::imagePoint(const QPointF &point) const
{
    const QRectF canvas = m_canvas ? QRectF(m_canvas->geometry()) : QRectF();
    const double s = scale();
    const QSizeF size = imageSize();
    return QPointF(std::clamp((point.x() - canvas.left()) / s, 0.0, size.width()),
        std::clamp((point.y() - canvas.top()) / s, 0.0, size.height()));
}

void EditorCropView::setCropRect(const QRectF &rect)
{
    m_cropRect = rect;
    layoutCrop();
}

void EditorCropView::layoutCrop()
{
    m_readout->setSize(QSize(int(std::round(m_cropRect.width())), int(std::round(m_cropRect.height()))));
    const QSize fitting = m_readout->sizeHint();
    const QRectF f = frameRect();
    const double x = std::min(std::max(f.left(), 4.0), double(rect().right() + 1) - fitting.width() - 4);
    const double canvasTop = m_canvas ? m_canvas->geometry().top() : 0;
    const double y = std::max(canvasTop - 12 - fitting.height(), double(visibleRegion().boundingRect().top()) + 4);
    m_readout->setGeometry(int(std::round(x)), int(std::round(y)), fitting.width(), fitting.height());
    m_readout->show();
    update();
}

Qt::CursorShape EditorCropView::cursorAt(const QPointF &p) const
{
    const QRectF f = frameRect();
    const double w = f.width() - 2 * handle;
    const double h = f.height() - 2 * handle;
    struct Handle
    {
        QRectF rect;
        Qt::CursorShape cursor;
    };
    const Handle handles[] = {
        { QRectF(f.left() - handle, f.top() - handle, 2 * handle, 2 * handle), Qt::SizeFDiagCursor },
        { QRectF(f.right() - handle, f.top() - handle, 2 * handle, 2 * handle), Qt::SizeBDiagCursor },
        { QRectF(f.left() - handle, f.bottom() - handle, 2 * handle, 2 * handle), Qt::SizeBDiagCursor },
        { QRectF(f.right() - handle, f.bottom() - handle, 2 * handle, 2 * handle), Qt::SizeFDiagCursor },
        { QRectF(f.left() - handle, f.top() + handle, 2 * handle, h), Qt::SizeHorCursor },
        { QRectF(f.right() - handle, f.top() + handle, 2 * handle, h), Qt::SizeHorCursor },
        { QRectF(f.left() + handle, f.top() - handle, w, 2 * handle), Qt::SizeVerCursor },
        { QRectF(f.left() + handle, f.bottom() - handle, w, 2 * handle), Qt::SizeVerCursor },
    };
    for (const Handle &candidate : handles) {
        if (candidate.rect.width() > 0 && candidate.rect.height() > 0 && within(candidate.rect, p))
            return candidate.cursor;
    }
    const QRectF inner = f.adjusted(handle, handle, -handle, -handle);
    if (inner.width() > 0 && inner.height() > 0 && within(inner, p))
        return Qt::OpenHandCursor;
    if (m_canvas && within(QRectF(m_canvas->geometry()), p))
        return Qt::CrossCursor;
    return Qt::ArrowCursor;
}

void EditorCropView::paintEvent(QPaintEvent *)
{
    if (!m_canvas)
        return;
    QPainter painter(this);
    const QRectF f = frameRect();
    QPainterPath dimming;
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(QRectF(m_canvas->geometry()));
    dimming.addRect(f);
    painter.fillPath(dimming, Theme::dim());
    painter.setPen(QPen(Theme::frameOutline(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(f.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setPen(QPen(Theme::frame(), 1));
    painter.drawRect(f.adjusted(0.5, 0.5, -0.5, -0.5));

    // The brackets cast one shadow together: drawn into a layer that is shadowed as a whole.
    const QRect area = f.adjusted(-12, -12, 12, 12).toAlignedRect();
    const qreal ratio = devicePixelRatioF();
    QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter brackets(&layer);
        brackets.setRenderHint(QPainter::Antialiasing);
        brackets.translate(-area.topLeft());
        const QPainterPath path = bracketPath(f);
        QPen pen(QColor(0, 0, 0, 115), 5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        brackets.strokePath(path, pen);
        pen.setColor(Theme::frame());
        pen.setWidthF(3);
        brackets.strokePath(path, pen);
    }
    QImage shadow = layer.copy();
    {
        QPainter tint(&shadow);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shadow.rect(), QColor(0, 0, 0, 77));
    }
    // A soft shadow 2 points down: the layer's shape, darkened, spread a little.
    for (const QPointF &spread : { QPointF(0, 2), QPointF(-1, 2), QPointF(1, 2), QPointF(0, 3), QPointF(0, 1) }) {
        painter.setOpacity(0.35);
        painter.drawImage(QPointF(area.topLeft()) + spread, shadow);
    }
    painter.setOpacity(1);
    painter.drawImage(area.topLeft(), layer);
}

void EditorCropView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_canvas)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position();
    const QRectF f = frameRect();
    if (within(f.adjusted(-handle, -handle, handle, handle), p)) {
        Edges edges;
        if (std::abs(p.x() - f.left()) <= handle)
            edges |= left;
        else if (std::abs(p.x() - f.right()) <= handle)
            edges |= right;
        if (std::abs(p.y() - f.top()) <= handle)
            edges |= top;
        else if (std::abs(p.y() - f.bottom()) <= handle)
            edges |= bottom;
        m_drag = Drag { edges, false, imagePoint(p), m_cropRect };
        if (!edges)
            setCursor(Qt::ClosedHandCursor);
    } else if (within(QRectF(m_canvas->geometry()), p)) {
        const QPointF start = imagePoint(p);
        m_drag = Drag { {}, true, start, QRectF(start, QSizeF(0, 0)) };
    }
}

void EditorCropView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag) {
        setCursor(cursorAt(event->position()));
        return;
    }
    const QPointF q = imagePoint(event->position());
    const QSizeF size = imageSize();
    const QRectF was = m_drag->rect;
    QRectF next = m_cropRect;
    if (m_drag->drawsNew) {
        const QRectF spanned = QRectF(m_drag->start, q).normalized();
        if (spanned.width() >= minimumSide && spanned.height() >= minimumSide)
            next = spanned;
    } else if (!m_drag->edges) {
        const QPointF origin = q + was.topLeft() - m_drag->start;
        const double x = std::min(std::max(origin.x(), 0.0), size.width() - was.width());
        const double y = std::min(std::max(origin.y(), 0.0), size.height() - was.height());
        next = QRectF(QPointF(x, y), was.size());
    } else {
        const Edges edges = m_drag->edges;
        const double minX = edges.testFlag(left) ? std::min(q.x(), was.right() - minimumSide) : was.left();
        const double maxX = edges.testFlag(right) ? std::max(q.x(), minX + minimumSide) : was.right();
        const double minY = edges.testFlag(top) ? std::min(q.y(), was.bottom() - minimumSide) : was.top();
        const double maxY = edges.testFlag(bottom) ? std::max(q.y(), minY + minimumSide) : was.bottom();
        next = QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).intersected(QRectF(QPointF(0, 0), size));
    }
    if (next != m_cropRect) {
        m_cropRect = next;
        layoutCrop();
    }
    autoscroll(event->position());
}

void EditorCropView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag.reset();
    setCursor(cursorAt(event->position()));
}

void EditorCropView::autoscroll(const QPointF &point)
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor); area && area->widget()) {
            const QPoint inPage = mapTo(area->widget(), point.toPoint());
            area->ensureVisible(inPage.x(), inPage.y(), 0, 0);
            return;
        }
    }
}

bool EditorCropView::event(QEvent *event)
{
    // Undo and redo shortcuts come here as plain keys, and go no further.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) || key->key() == Qt::Key_Escape
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void EditorCropView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT applyRequested();
        return;
    case Qt::Key_Escape:
        Q_EMIT cancelRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
