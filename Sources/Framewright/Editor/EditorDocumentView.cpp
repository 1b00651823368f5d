#include "Framewright/Editor/EditorDocumentView.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorCanvasView.h"
#include "Framewright/Editor/EditorCropView.h"
#include "Framewright/Editor/EditorPageView.h"
#include "FramewrightCore/Layout/EditorZoom.h"

#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double margin = 40;

int roundedPoint(double value)
{
    return int(std::round(value));
}

} // namespace

EditorDocumentView::EditorDocumentView(
    const QImage &image, const QSizeF &pointSize, PreferencesStore *preferences, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::raised().resolve());
    setPalette(background);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(background);

    m_page = new EditorPageView;
    m_canvas = new EditorCanvasView(image, pointSize, preferences, m_page);
    m_page->setPicture(m_canvas->image());
    setWidget(m_page);
    m_page->installEventFilter(this);
    m_canvas->installEventFilter(this);

    // A new picture (covers, crop) is shown at once, and a crop changes the page's size.
    connect(m_canvas, &EditorCanvasView::imageChanged, this, [this] {
        m_page->setPicture(m_canvas->image());
        relayout();
    });
    relayout();
}

EditorDocumentView::~EditorDocumentView() = default;

QWidget *EditorDocumentView::page() const
{
    return m_page;
}

QRect EditorDocumentView::pageRect() const
{
    return m_page->pageRect();
}

bool EditorDocumentView::showsPixels() const
{
    return m_page->showsPixels();
}

QSizeF EditorDocumentView::availableSpace() const
{
    // The viewport's size without scroll bars; it is known before the view is first shown, when the
    // viewport itself has not been laid out yet.
    return QSizeF(maximumViewportSize());
}

double EditorDocumentView::fitScale() const
{
    const QSizeF space = availableSpace();
    const QSizeF size = m_canvas->imageSize();
    const double fit = std::min((space.width() - 2 * margin) / std::max(size.width(), 1e-9),
        (space.height() - 2 * margin) / std::max(size.height(), 1e-9));
    return std::max(std::min(fit, 1.0), 0.05);
}

double EditorDocumentView::effectiveScale() const
{
    return m_zoom.value_or(fitScale());
}

void EditorDocumentView::relayout()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    QSizeF space = availableSpace();
    const double scale = effectiveScale();
    const QSizeF pageSize = m_canvas->imageSize() * scale;
    // A page wider or taller than the space brings a scroll bar, which takes room from the other side.
    const double bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool across = pageSize.width() + 2 * margin > space.width();
    const bool down = pageSize.height() + 2 * margin > space.height();
    if (across)
        space.rheight() -= bar;
    if (down)
        space.rwidth() -= bar;
    const QSize document(roundedPoint(std::max(space.width(), pageSize.width() + 2 * margin)),
        roundedPoint(std::max(space.height(), pageSize.height() + 2 * margin)));
    if (m_page->size() != document)
        m_page->resize(document);
    const QPoint origin(roundedPoint((document.width() - pageSize.width()) / 2),
        roundedPoint((document.height() - pageSize.height()) / 2));
    const QRect page(
        origin, QSize(std::max(1, roundedPoint(pageSize.width())), std::max(1, roundedPoint(pageSize.height()))));
    m_page->setPageRect(page);
    m_canvas->setGeometry(page);
    const double screenScale = window() && window()->windowHandle() ? devicePixelRatioF() : 2.0;
    m_page->setShowsPixels(EditorZoom::showsPixels(scale, m_canvas->pixelScale(), screenScale));
    if (m_cropView) {
        m_cropView->setGeometry(m_page->rect());
        m_cropView->layoutCrop();
    }
    m_layingOut = false;
    if (!m_reportedScale || *m_reportedScale != scale) {
        m_reportedScale = scale;
        Q_EMIT scaleChanged(scale);
    }
}

QPointF EditorDocumentView::pageAnchor(const QPointF &viewportPoint) const
{
    return QPointF(m_page->mapFrom(viewport(), viewportPoint.toPoint()));
}

void EditorDocumentView::setZoom(std::optional<double> zoom, std::optional<QPointF> anchor)
{
    m_canvas->endLabel(true);
    const QPointF a = anchor.value_or(pageAnchor(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0)));
    const QRectF before = m_canvas->geometry();
    const QPointF f((a.x() - before.left()) / std::max(before.width(), 1.0),
        (a.y() - before.top()) / std::max(before.height(), 1.0));
    // The anchor's place in the viewport, which is to stay put.
    const QPointF inViewport = QPointF(m_page->mapTo(viewport(), a.toPoint())) + (a - a.toPoint());

    m_zoom = zoom ? std::optional<double>(EditorZoom::clamped(*zoom, fitScale())) : std::nullopt;
    relayout();

    const QRectF after = m_canvas->geometry();
    const QPointF moved(after.left() + f.x() * after.width(), after.top() + f.y() * after.height());
    horizontalScrollBar()->setValue(roundedPoint(moved.x() - inViewport.x()));
    verticalScrollBar()->setValue(roundedPoint(moved.y() - inViewport.y()));
}

EditorCropView *EditorDocumentView::beginCrop()
{
    m_canvas->endLabel(true);
    if (m_cropView)
        return m_cropView;
    m_cropView = new EditorCropView(m_canvas, m_page);
    m_cropView->setGeometry(m_page->rect());
    m_cropView->raise();
    m_cropView->show();
    m_cropView->setFocus(Qt::OtherFocusReason);
    m_cropView->layoutCrop();
    return m_cropView;
}

void EditorDocumentView::endCrop()
{
    if (!m_cropView)
        return;
    EditorCropView *view = m_cropView;
    m_cropView = nullptr;
    view->hide();
    view->deleteLater();
    m_canvas->setFocus(Qt::OtherFocusReason);
}

void EditorDocumentView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

bool EditorDocumentView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        const bool handled = QScrollArea::viewportEvent(event);
        relayout();
        return handled;
    }
    case QEvent::NativeGesture:
        if (nativeGesture(static_cast<QNativeGestureEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

bool EditorDocumentView::nativeGesture(QNativeGestureEvent *gesture)
{
    const QPointF anchor = pageAnchor(viewport()->mapFromGlobal(gesture->globalPosition()));
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
        setZoom(effectiveScale() * (1 + gesture->value()), anchor);
        return true;
    }
    if (gesture->gestureType() == Qt::SmartZoomNativeGesture) {
        setZoom(m_zoom ? std::nullopt : std::optional<double>(1.0), anchor);
        return true;
    }
    return false;
}

bool EditorDocumentView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && nativeGesture(static_cast<QNativeGestureEvent *>(event)))
        return true;
    return QScrollArea::eventFilter(watched, event);
}

void EditorDocumentView::wheelEvent(QWheelEvent *event)
{
    // Alt is the zoom modifier; window managers often keep Alt+wheel for themselves, so Ctrl zooms too.
    if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Some toolkits turn a wheel with Alt into a sideways one: take whichever axis moved.
    const auto along = [](const QPoint &delta) { return delta.y() != 0 ? delta.y() : delta.x(); };
    const bool precise = !event->pixelDelta().isNull();
    const double d = precise ? along(event->pixelDelta()) : along(event->angleDelta()) / 120.0;
    const double factor = std::max(1 + d * (precise ? 0.01 : 0.1), 0.5);
    setZoom(effectiveScale() * factor, pageAnchor(event->position()));
    event->accept();
}
