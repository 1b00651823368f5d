#include "Framewright/Selection/SelectionView.h"

#include "Framewright/Design/HintBar.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/SizeUnit.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Selection/LoupeView.h"
#include "Framewright/Selection/OverlaySpace.h"
#include "Framewright/Selection/SelectionAccessories.h"
#include "Framewright/Selection/SelectionRecordBar.h"
#include "Framewright/Selection/SnapSpace.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/Rects.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightPixels/ObjectSnap/SnapStill.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <QPropertyAnimation>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>
#include <utility>

#include <cmath>

namespace {

constexpr int loupeDiameter = 112;
constexpr qreal hintTop = 44;
constexpr qreal messageFadeReach = 50;
constexpr int releaseMilliseconds = 90;
constexpr int reducedMotionFadeMilliseconds = 150;
constexpr int messageFadeMilliseconds = 400;
constexpr int restMilliseconds = 600;
constexpr int hoverRestMilliseconds = 40;
constexpr int trimTolerance = 13;
// Ahead of the hover searches, trims and grids waiting in the pool.
constexpr int clickPriority = 1;

// The modifiers once a modifier key's press or release has taken effect (the display reports the state
// from before the event).
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent *event)
{
    Qt::KeyboardModifiers mods = event->modifiers();
    Qt::KeyboardModifier changed = Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Control:
        changed = Qt::ControlModifier;
        break;
    case Qt::Key_Shift:
        changed = Qt::ShiftModifier;
        break;
    case Qt::Key_Alt:
        changed = Qt::AltModifier;
        break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        changed = Qt::MetaModifier;
        break;
    default:
        return mods;
    }
    mods.setFlag(changed, event->type() == QEvent::KeyPress);
    return mods;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

Qt::CursorShape cursorShape(const PointerStyle &style)
{
    switch (style.kind) {
    case PointerStyle::Kind::crosshair:
        return Qt::BlankCursor; // the overlay draws its own crosshair
    case PointerStyle::Kind::openHand:
        return Qt::OpenHandCursor;
    case PointerStyle::Kind::closedHand:
        return Qt::ClosedHandCursor;
    case PointerStyle::Kind::arrow:
        return Qt::ArrowCursor;
    case PointerStyle::Kind::resize:
        break;
    }
    const ResizeEdges e = style.edges;
    const bool horizontal = e & (ResizeEdge::left | ResizeEdge::right);
    const bool vertical = e & (ResizeEdge::top | ResizeEdge::bottom);
    if (horizontal && vertical) {
        const bool rising
            = (e & ResizeEdge::top && e & ResizeEdge::right) || (e & ResizeEdge::bottom && e & ResizeEdge::left);
        return rising ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    }
    return vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

QPainterPath interpolated(const QPainterPath &from, const QPainterPath &to, qreal t)
{
    if (from.elementCount() != to.elementCount())
        return to;
    QPainterPath path = to;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element a = from.elementAt(i);
        const QPainterPath::Element b = to.elementAt(i);
        path.setElementPositionAt(i, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    return path;
}

} // namespace

SelectionView::SelectionView(
    const QSize &size, const SelectionViewSetup &setup, const PreferencesStore &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_mode(setup.mode)
    , m_scale(setup.scale)
    , m_multipleDisplays(setup.multipleDisplays)
    , m_globalFrame(setup.globalFrame)
    , m_recordBar(setup.recordBar)
{
    resize(size);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_snaps = SelectionModes::snaps(m_mode);
    m_snapsByDefault = m_snaps && setup.snapsByDefault;
    m_modifiers = QGuiApplication::queryKeyboardModifiers();
    // A Control key held from the shortcut that opened the overlay counts only once released.
    m_commandDown = m_commandStale = m_modifiers.testFlag(Qt::ControlModifier);

    m_restWork = new QTimer(this);
    m_restWork->setSingleShot(true);
    m_restWork->setInterval(restMilliseconds);
    connect(m_restWork, &QTimer::timeout, this, [this] {
        if (onStillNeeded)
            onStillNeeded();
    });
    m_hoverWork = new QTimer(this);
    m_hoverWork->setSingleShot(true);
    m_hoverWork->setTimerType(Qt::PreciseTimer);
    m_hoverWork->setInterval(hoverRestMilliseconds);
    connect(m_hoverWork, &QTimer::timeout, this, &SelectionView::findHoverObject);

    // Children stack in creation order: read-out, loupe, hint, message, confirm bar, tips button.
    m_readout = new SizeReadout(this);
    m_readout->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_readout->hide();
    m_loupe = new LoupeView(this);
    m_loupe->hide();
    m_hint = new QWidget(this);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *hintLayout = new QVBoxLayout(m_hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_hint->hide();
    m_message = new ScreenMessage(this);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_message->setText(SelectionTexts::screenMessage(m_mode, false));
    m_messageOpacity = new QGraphicsOpacityEffect(m_message);
    m_messageOpacity->setOpacity(1);
    m_message->setGraphicsEffect(m_messageOpacity);
    m_message->hide();

    QPointer<SelectionView> self(this);
    if (m_recordBar) {
        m_confirmBar = m_recordBar->makeBar(
            [self](RecordingFormat format) {
                if (self)
                    self->confirm(format);
            },
            [self](const QSizeF &area) {
                if (self)
                    self->resizeTo(area);
            },
            [self] {
                if (self)
                    self->takeWholeScreen();
            });
        if (m_confirmBar)
            m_confirmBar->setParent(this);
    } else if (m_mode == SelectionMode::record || m_mode == SelectionMode::scroll) {
        m_confirmBar = new ConfirmBar(
            m_mode, setup.accessory,
            [self] {
                if (self)
                    self->confirm(RecordingFormat::video);
            },
            [self] {
                if (self && self->onCancel)
                    self->onCancel();
            },
            this);
    } else if (setup.accessory) {
        delete setup.accessory;
    }
    if (m_confirmBar) {
        m_confirmBar->setCursor(Qt::ArrowCursor);
        m_confirmBar->adjustSize();
        m_confirmBar->installEventFilter(this);
        m_confirmBar->hide();
    }
    if (m_mode == SelectionMode::scroll) {
        m_tipsButton = new TipsButtonFrame(
            [self] {
                if (self)
                    self->showTips(0);
            },
            this);
        m_tipsButton->setCursor(Qt::ArrowCursor);
        m_tipsButton->adjustSize();
        m_tipsButton->installEventFilter(this);
        m_tipsButton->hide();
    }
    // Nothing chosen yet: the whole screen is dimmed from the first paint.
    m_layers.update(QRectF(), bounds(), false, std::nullopt, std::nullopt, std::nullopt);
}

SelectionView::~SelectionView()
{
    // The stills are a screen's worth of pixels each, and the overlay closes just as the capture
    // starts: the last references are dropped on a worker, which hands the memory back to the system.
    QImage loupeImage = m_loupe ? m_loupe->takeImage() : QImage();
    QThreadPool::globalInstance()->start([snapshot = std::move(m_snapshot), frozen = std::move(m_frozen),
                                             dimmed = std::move(m_dimmed), loupe = std::move(loupeImage)] {});
}

QRectF SelectionView::bounds() const
{
    return QRectF(0, 0, width(), height());
}

QPointF SelectionView::overlayPoint(const QPointF &widgetPoint) const
{
    return OverlaySpace::fromWidget(widgetPoint, height());
}

void SelectionView::place(QWidget *piece, const QRectF &overlayFrame)
{
    const QRectF frame = OverlaySpace::toWidget(overlayFrame, height());
    piece->move(QPoint(int(std::round(frame.x())), int(std::round(frame.y()))));
}

void SelectionView::setFrozen(const QImage &still)
{
    m_frozen = still;
    m_dimmed = QImage();
    const quint64 generation = ++m_stillGeneration;
    update();
    if (still.isNull())
        return;
    // Dimming a 4K still takes a copy and a blend of every pixel: a worker makes it, and until it
    // is there the bands are drawn as the still under a translucent fill, which looks the same.
    const QColor dim = Theme::dim();
    QPointer<SelectionView> self(this);
    QtConcurrent::run([still, dim] {
        QImage dimmed = still.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&dimmed);
        painter.fillRect(dimmed.rect(), dim);
        painter.end();
        return dimmed;
    }).then(QCoreApplication::instance(), [self, generation](const QImage &dimmed) {
        // The application is the context: the view may be gone when the worker answers.
        if (!self || generation != self->m_stillGeneration)
            return;
        self->m_dimmed = dimmed;
    });
}

void SelectionView::setSnapshot(const QImage &snapshot)
{
    m_snapshot = snapshot;
}

void SelectionView::setArea(const QRectF &area)
{
    if (m_shutterStarted)
        return;
    m_currentRect = clamped(area);
    render();
}

void SelectionView::clearSelection()
{
    if (m_shutterStarted)
        return;
    m_currentRect = QRectF();
    m_drag.mode = DragMode::none();
    m_drag.spaceHeld = false;
    render();
}

GeneralSettings SelectionView::generalSettings() const
{
    return GeneralSettings(m_preferences.completeView());
}

bool SelectionView::adjusting() const
{
    return (m_mode == SelectionMode::record || m_mode == SelectionMode::scroll) && m_drag.mode.isNone()
        && !m_currentRect.isEmpty() && !m_shutterStarted;
}

// Input.

DragMode SelectionView::dragModeAt(const QPointF &point) const
{
    return SelectionEditing::dragModeAt(point, m_currentRect);
}

QRectF SelectionView::clamped(const QRectF &rect) const
{
    return SelectionEditing::clamped(rect, bounds());
}

QRectF SelectionView::keptInside(const QRectF &rect) const
{
    return SelectionEditing::keptInside(rect, bounds());
}

void SelectionView::drag(const QPointF &to)
{
    std::function<std::optional<QRectF>(const QRectF &)> snap;
    m_trimDrawn.reset();
    if (snapping() && m_still)
        snap = [this](const QRectF &drawn) { return trimmedSoFar(drawn); };
    const DragResult result
        = SelectionEditing::drag(m_drag, to, m_modifiers.testFlag(Qt::ShiftModifier), bounds(), snap);
    m_looseRect = result.loose;
    m_currentRect = result.rect;
    render();
}

void SelectionView::nudge(int key, bool shift)
{
    if (m_currentRect.isEmpty())
        return;
    const qreal step = shift ? 10 : 1;
    QPointF delta;
    switch (key) {
    case Qt::Key_Left:
        delta = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        delta = QPointF(step, 0);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, -step);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, step);
        break;
    default:
        return;
    }
    if (m_drag.mode.isNone()) {
        m_currentRect = keptInside(m_currentRect.translated(delta));
        render();
        return;
    }
    m_drag.startPoint += delta;
    m_drag.initialRect.translate(delta);
    drag(m_drag.lastPoint);
}

void SelectionView::confirm(RecordingFormat format)
{
    if (m_currentRect.isEmpty() || !m_drag.mode.isNone())
        return;
    if (SelectionModes::snaps(m_mode)) {
        release();
        return;
    }
    if (onFinish)
        onFinish(m_currentRect, format);
}

void SelectionView::resizeTo(const QSizeF &size)
{
    if (m_currentRect.isEmpty() || m_shutterStarted)
        return;
    m_currentRect = SelectionEditing::resizedAround(m_currentRect, size, bounds());
    render();
}

void SelectionView::takeWholeScreen()
{
    if (m_shutterStarted)
        return;
    if (onBegin)
        onBegin();
    m_drag.mode = DragMode::none();
    m_currentRect = bounds();
    render();
}

void SelectionView::showTips(int page)
{
    if (!onShowTips)
        return;
    QPointer<SelectionView> self(this);
    onShowTips(
        page,
        [self] {
            if (self)
                self->confirm(RecordingFormat::video);
        },
        [self] {
            if (self && self->onBecomeKey)
                self->onBecomeKey();
        });
}

std::optional<QRectF> SelectionView::barScreenFrame() const
{
    if (!m_confirmBar || !m_confirmBar->isVisible() || !window())
        return std::nullopt;
    const QRectF frame = OverlaySpace::fromWidget(QRectF(m_confirmBar->geometry()), height());
    return frame.translated(m_globalFrame.topLeft());
}

PointerStyle SelectionView::pointerStyle() const
{
    if (!m_pointer)
        return { PointerStyle::Kind::arrow, {} };
    if (m_shutterStarted)
        return { PointerStyle::Kind::crosshair, {} };
    const QPointF widgetPoint = OverlaySpace::toWidget(*m_pointer, height());
    for (const QWidget *piece :
        { static_cast<const QWidget *>(m_confirmBar.data()), static_cast<const QWidget *>(m_tipsButton) }) {
        if (piece && piece->isVisible() && Rects::contains(QRectF(piece->geometry()), widgetPoint))
            return { PointerStyle::Kind::arrow, {} };
    }
    switch (m_drag.mode.kind) {
    case DragMode::Kind::resize:
    case DragMode::Kind::newArea:
        return { PointerStyle::Kind::crosshair, {} };
    case DragMode::Kind::move:
        return { PointerStyle::Kind::closedHand, {} };
    case DragMode::Kind::none:
        break;
    }
    const DragMode wouldBe = dragModeAt(*m_pointer);
    if (wouldBe.kind == DragMode::Kind::resize)
        return { PointerStyle::Kind::resize, wouldBe.edges };
    if (wouldBe.kind == DragMode::Kind::move)
        return { PointerStyle::Kind::openHand, {} };
    return { PointerStyle::Kind::crosshair, {} };
}

void SelectionView::applyCursor(bool force)
{
    if (!m_pointer)
        return;
    const PointerStyle style = pointerStyle();
    if (!force && m_appliedStyle && *m_appliedStyle == style)
        return;
    setCursor(cursorShape(style));
    m_appliedStyle = style;
}

void SelectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QPointF local = mapFromGlobal(QCursor::pos());
    if (Rects::contains(QRectF(rect()), local))
        m_pointer = overlayPoint(local);
    render();
}

void SelectionView::enterEvent(QEnterEvent *event)
{
    if (onBecomeKey)
        onBecomeKey();
    m_modifiers = event->modifiers();
    pointerMoved(overlayPoint(event->position()));
}

void SelectionView::leaveEvent(QEvent *)
{
    m_pointer.reset();
    render();
}

void SelectionView::pointerMoved(const QPointF &point)
{
    noteCommand(m_modifiers);
    m_pointer = point;
    pointerMovedForSnapping();
    render();
}

void SelectionView::mouseMoveEvent(QMouseEvent *event)
{
    m_modifiers = event->modifiers();
    const QPointF point = overlayPoint(event->position());
    if (!(event->buttons() & Qt::LeftButton)) {
        pointerMoved(point);
        return;
    }
    if (m_shutterStarted || m_drag.mode.isNone())
        return;
    noteCommand(m_modifiers);
    m_pointer = point;
    drag(point);
}

void SelectionView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_shutterStarted)
        return;
    m_modifiers = event->modifiers();
    const QPointF point = overlayPoint(event->position());
    if (onBecomeKey)
        onBecomeKey();
    noteCommand(m_modifiers);
    m_pendingClick.reset();
    m_clickLookup.reset();
    m_hoverWork->stop();
    m_hoverRequests.invalidate();
    forgetTrims();
    m_pointer = point;
    m_drag.startPoint = point;
    m_drag.lastPoint = point;
    m_drag.initialRect = m_currentRect;
    m_drag.mode = dragModeAt(point);
    if (m_drag.mode.isNone()) {
        m_drag.mode = DragMode::newArea();
        m_currentRect = QRectF();
        if (onBegin)
            onBegin();
    }
    render();
}

void SelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_shutterStarted || m_drag.mode.isNone())
        return;
    m_modifiers = event->modifiers();
    const QPointF point = overlayPoint(event->position());
    if (m_drag.mode.kind == DragMode::Kind::newArea)
        settleTrim();
    const DragMode finished = m_drag.mode;
    m_drag.mode = DragMode::none();
    m_drag.spaceHeld = false;
    m_looseRect.reset();
    m_pointer = point;
    if (finished.kind == DragMode::Kind::newArea) {
        const QPointF moved = point - m_drag.startPoint;
        const bool click = std::hypot(moved.x(), moved.y()) < 3 && snapping() && Rects::contains(bounds(), point);
        if (click && m_hoverFoundAt == point && m_hoverObject) {
            m_currentRect = clamped(*m_hoverObject);
        } else {
            if (m_currentRect.width() < SelectionEditing::minimumSide
                || m_currentRect.height() < SelectionEditing::minimumSide)
                m_currentRect = QRectF();
            if (click && m_hoverFoundAt != point)
                takeObject(point);
        }
    }
    m_hoverObject.reset();
    m_hoverFoundAt.reset();
    render();
    if (SelectionModes::snaps(m_mode) && !m_currentRect.isEmpty())
        release();
}

bool SelectionView::event(QEvent *event)
{
    // The view holds the keyboard, so every key arrives here: an open menu or popover of the bar, or
    // a field of the bar that has the focus, gets it as though it held the keyboard itself. A key the
    // target leaves alone comes back up to the view and is handled here.
    const QEvent::Type type = event->type();
    if (event != m_forwardedKey
        && (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride)) {
        QWidget *target = nullptr;
        if (QWidget *popup = QApplication::activePopupWidget())
            target = popup->focusWidget() ? popup->focusWidget() : popup;
        else if (QWidget *focus = focusWidget(); focus && focus != this && isAncestorOf(focus))
            target = focus;
        if (target) {
            // A key left alone comes back here as the same event; a menu opened by it runs its own
            // loop, whose keys are new events.
            QEvent *const outer = std::exchange(m_forwardedKey, event);
            const bool handled = QCoreApplication::sendEvent(target, event);
            m_forwardedKey = outer;
            return handled;
        }
    }
    return QWidget::event(event);
}

void SelectionView::keyPressEvent(QKeyEvent *event)
{
    if (m_shutterStarted)
        return;
    if (isModifierKey(event->key())) {
        flagsChanged(modifiersAfter(event));
        event->accept();
        return;
    }
    m_modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Up:
        nudge(event->key(), event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm(m_mode == SelectionMode::record && event->modifiers().testFlag(Qt::AltModifier)
                ? RecordingFormat::gif
                : RecordingFormat::video);
        return;
    case Qt::Key_Escape:
        if (onCancel)
            onCancel();
        return;
    case Qt::Key_F: {
        // Any modifier, Caps Lock included, leaves F to the inherited handling.
        constexpr quint32 lockMask = 0x2;
        const bool bare
            = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !(event->nativeModifiers() & lockMask);
        if (m_mode == SelectionMode::record && m_drag.mode.isNone() && bare) {
            takeWholeScreen();
            return;
        }
        break;
    }
    case Qt::Key_Space:
        if (m_drag.mode.kind == DragMode::Kind::newArea || m_drag.mode.kind == DragMode::Kind::resize)
            m_drag.spaceHeld = true;
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void SelectionView::keyReleaseEvent(QKeyEvent *event)
{
    if (isModifierKey(event->key())) {
        flagsChanged(modifiersAfter(event));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            m_drag.spaceHeld = false;
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SelectionView::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    m_modifiers = modifiers;
    const bool changed = noteCommand(modifiers);
    if (!m_drag.mode.isNone() && !m_shutterStarted)
        drag(m_drag.lastPoint);
    else if (changed)
        render();
}

bool SelectionView::eventFilter(QObject *watched, QEvent *event)
{
    // The pointer over the confirm bar or the tips button is still over this screen: the view
    // learns where it is, so that it draws no crosshair under the bar.
    if ((watched == m_confirmBar || watched == m_tipsButton) && event->type() == QEvent::Enter) {
        const auto *enter = static_cast<QEnterEvent *>(event);
        const QWidget *piece = static_cast<QWidget *>(watched);
        m_pointer = overlayPoint(piece->mapTo(this, enter->position()));
        render();
    }
    return QWidget::eventFilter(watched, event);
}

// Release.

void SelectionView::release()
{
    if (m_shutterStarted || m_currentRect.isEmpty())
        return;
    m_shutterStarted = true;
    const QRectF area = m_currentRect;
    render();
    if (Motion::reduceMotion()) {
        auto *fade = new QPropertyAnimation(window(), "windowOpacity", this);
        fade->setDuration(reducedMotionFadeMilliseconds);
        fade->setEndValue(0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        finishReleaseAfter(reducedMotionFadeMilliseconds, fade, area);
        return;
    }
    // The focus lock: the brackets close 4 points in on the area as the grid fades.
    const QPainterPath from = m_layers.bracketPath();
    const QPainterPath to = SelectionLayers::bracketPath(area, 4);
    m_release = new QVariantAnimation(this);
    m_release->setDuration(releaseMilliseconds);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
    m_release->setEasingCurve(curve);
    m_release->setStartValue(0.0);
    m_release->setEndValue(1.0);
    connect(m_release, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &value) {
        const qreal t = value.toReal();
        const QRectF before = m_layers.extent();
        m_layers.setBracketPath(interpolated(from, to, t));
        m_layers.setThirdsOpacity(1 - t);
        update(OverlaySpace::toWidget(before.united(m_layers.extent()), height()).toAlignedRect());
    });
    m_release->start();
    finishReleaseAfter(releaseMilliseconds, m_release, area);
}

void SelectionView::finishReleaseAfter(int milliseconds, QAbstractAnimation *animation, const QRectF &area)
{
    // The release ends when its time is up: an animation ends at its first frame past its duration,
    // up to a frame later, and the capture waits for the end.
    QPointer<QAbstractAnimation> drawing(animation);
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, this, [this, drawing, area] {
        if (drawing)
            drawing->stop();
        finishRelease(area);
    });
}

void SelectionView::finishRelease(const QRectF &area)
{
    if (onFinish)
        onFinish(area, RecordingFormat::video);
}

// Object snapping.

bool SelectionView::snapping() const
{
    if (!m_snaps)
        return false;
    return m_commandDown ? m_commandStale == m_snapsByDefault : m_snapsByDefault;
}

bool SelectionView::noteCommand(Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    if (!m_snaps) {
        if (!command)
            m_commandStale = false;
        m_commandDown = command;
        return false;
    }
    const bool before = snapping();
    if (!command) {
        m_commandStale = false;
        m_commandDown = false;
    } else {
        m_commandDown = true;
    }
    const bool after = snapping();
    if (before == after)
        return false;
    m_hoverWork->stop();
    m_restWork->stop();
    m_hoverRequests.invalidate();
    m_hoverObject.reset();
    m_hoverFoundAt.reset();
    if (after) {
        prepareSnapping();
        findHoverObject();
    }
    return true;
}

void SelectionView::prepareSnapping()
{
    if (!snapping())
        return;
    if (!m_snapshot.isNull())
        unpackSnapshot();
    else if (onStillNeeded)
        onStillNeeded();
}

SnapSpace SelectionView::snapSpace() const
{
    return SnapSpace::of(
        bounds().size(), m_still ? std::optional<int>(m_still->grid().width()) : std::nullopt, m_scale);
}

void SelectionView::unpackSnapshot()
{
    if (!snapping() || m_snapshot.isNull())
        return;
    const qint64 key = m_snapshot.cacheKey();
    if (m_gridImage == key || m_unpacking == key)
        return;
    m_unpacking = key;
    // The grid in use, if any, serves until the new one is ready.
    const QImage image = m_snapshot;
    const qreal scale = SnapSpace::of(bounds().size(), image.width(), m_scale).scale;
    whenReady(QtConcurrent::run([image, scale] { return ObjectSnap::SnapStill::make(image, scale); }), this,
        [this, key](std::shared_ptr<const ObjectSnap::SnapStill> still) { gridArrived(key, std::move(still)); });
}

void SelectionView::gridArrived(qint64 imageKey, std::shared_ptr<const ObjectSnap::SnapStill> still)
{
    // A snapshot replaced while its grid was being made is dropped.
    if (m_unpacking != imageKey)
        return;
    m_unpacking.reset();
    m_still = std::move(still);
    m_gridImage = imageKey;
    // Answers worked out on the grid before are out of date.
    m_hoverRequests.invalidate();
    forgetTrims();
    Q_EMIT gridChanged();
    if (m_pendingClick) {
        const QPointF click = *std::exchange(m_pendingClick, std::nullopt);
        if (m_still)
            takeObject(click);
    } else if (m_drag.mode.kind == DragMode::Kind::newArea && !m_shutterStarted) {
        drag(m_drag.lastPoint);
    } else {
        findHoverObject();
    }
}

std::optional<QRectF> SelectionView::snapped(const QRectF &rect) const
{
    if (!snapping() || !m_still)
        return std::nullopt;
    const SnapSpace space = snapSpace();
    const std::optional<PixelRect> trimmed = m_still->trim(space.pixels(rect), trimTolerance);
    return trimmed ? std::optional<QRectF>(space.points(*trimmed)) : std::nullopt;
}

std::optional<QRectF> SelectionView::trimmedSoFar(const QRectF &drawn)
{
    m_trimDrawn = drawn;
    if (m_trimmed && m_trimmed->drawn == drawn)
        return m_trimmed->trimmed;
    // Trimming a large plain area at 4K takes longer than a frame: a worker does it, and the pointer
    // moves on meanwhile.
    if (m_trimWanted != drawn) {
        m_trimWanted = drawn;
        askForTrim();
    }
    // Until the answer comes the newest one stands in, cut to the area now drawn.
    if (m_trimmed && m_trimmed->trimmed) {
        const QRectF inside = m_trimmed->trimmed->intersected(drawn);
        if (!inside.isEmpty())
            return inside;
    }
    return std::nullopt;
}

void SelectionView::askForTrim()
{
    if (!m_still || !m_trimWanted || (m_trimmed && m_trimmed->drawn == *m_trimWanted))
        return;
    const std::optional<quint64> ticket = m_trimRequests.ask();
    if (!ticket)
        return;
    const QRectF drawn = *m_trimWanted;
    const SnapSpace space = snapSpace();
    const PixelRect pixels = space.pixels(drawn);
    std::shared_ptr<const ObjectSnap::SnapStill> still = m_still;
    whenReady(QtConcurrent::run([still, space, pixels]() -> std::optional<QRectF> {
        const std::optional<PixelRect> trimmed = still->trim(pixels, trimTolerance);
        return trimmed ? std::optional<QRectF>(space.points(*trimmed)) : std::nullopt;
    }),
        this, [this, ticket = *ticket, drawn](const std::optional<QRectF> &trimmed) {
            trimAnswered(ticket, drawn, trimmed);
        });
}

void SelectionView::trimAnswered(quint64 ticket, const QRectF &drawn, const std::optional<QRectF> &trimmed)
{
    const bool current = m_trimRequests.isCurrent(ticket);
    const SerialRequests::Outcome outcome = m_trimRequests.finish(ticket);
    if (outcome == SerialRequests::Outcome::drop)
        return;
    // An answer for an area drawn a moment ago still stands in well until the next one comes.
    if (current)
        m_trimmed = Trim { drawn, trimmed };
    if (outcome == SerialRequests::Outcome::again)
        askForTrim();
    if (current && m_drag.mode.kind == DragMode::Kind::newArea && !m_shutterStarted)
        drag(m_drag.lastPoint);
}

void SelectionView::settleTrim()
{
    // The area the release takes is the exact trim of the last area drawn, not a stand-in.
    if (!m_trimDrawn || (m_trimmed && m_trimmed->drawn == *m_trimDrawn) || !snapping() || !m_still)
        return;
    m_trimmed = Trim { *m_trimDrawn, snapped(*m_trimDrawn) };
    m_trimWanted = m_trimDrawn;
    m_trimRequests.invalidate();
    drag(m_drag.lastPoint);
}

void SelectionView::forgetTrims()
{
    m_trimRequests.invalidate();
    m_trimWanted.reset();
    m_trimmed.reset();
    m_trimDrawn.reset();
}

void SelectionView::takeObject(const QPointF &point)
{
    if (!m_still) {
        // The click waits for the grid.
        m_pendingClick = point;
        if (snapping())
            prepareSnapping();
        return;
    }
    const quint64 lookup = ++m_clickSerial;
    m_clickLookup = lookup;
    const SnapSpace space = snapSpace();
    const QPoint pixel = space.pixel(point);
    std::shared_ptr<const ObjectSnap::SnapStill> still = m_still;
    // The user waits on a click: it goes ahead of the hover searches and trims queued on the pool.
    whenReady(
        QtConcurrent::task([still, space, pixel] { return space.objectRect(still->object(pixel.x(), pixel.y())); })
            .withPriority(clickPriority)
            .spawn(),
        this, [this, lookup](const std::optional<QRectF> &found) { clickAnswered(lookup, found); });
}

void SelectionView::clickAnswered(quint64 lookup, const std::optional<QRectF> &found)
{
    if (m_clickLookup != lookup)
        return;
    m_clickLookup.reset();
    if (!m_drag.mode.isNone() || !m_currentRect.isEmpty() || m_shutterStarted || !found)
        return;
    m_currentRect = clamped(*found);
    render();
    if (SelectionModes::snaps(m_mode))
        release();
}

void SelectionView::pointerMovedForSnapping()
{
    if (!snapping())
        return;
    if (m_frozen.isNull())
        m_restWork->start();
    if (m_drag.mode.isNone() && m_currentRect.isEmpty()) {
        if (m_hoverObject && m_pointer && !Rects::contains(*m_hoverObject, *m_pointer))
            m_hoverObject.reset();
        m_hoverWork->start();
    }
}

void SelectionView::findHoverObject()
{
    if (!snapping() || !m_drag.mode.isNone() || !m_currentRect.isEmpty() || m_shutterStarted || !m_pointer || !m_still
        || !Rects::contains(bounds(), *m_pointer))
        return;
    // One search at a time: a rest during a search is searched once more when it ends.
    const std::optional<quint64> ticket = m_hoverRequests.ask();
    if (!ticket)
        return;
    const QPointF at = *m_pointer;
    const SnapSpace space = snapSpace();
    const QPoint pixel = space.pixel(at);
    std::shared_ptr<const ObjectSnap::SnapStill> still = m_still;
    whenReady(
        QtConcurrent::run([still, space, pixel] { return space.objectRect(still->object(pixel.x(), pixel.y())); }),
        this, [this, ticket = *ticket, at](const std::optional<QRectF> &found) { hoverAnswered(ticket, at, found); });
}

void SelectionView::hoverAnswered(quint64 ticket, const QPointF &at, const std::optional<QRectF> &found)
{
    switch (m_hoverRequests.finish(ticket)) {
    case SerialRequests::Outcome::again:
        findHoverObject();
        return;
    case SerialRequests::Outcome::drop:
        return;
    case SerialRequests::Outcome::apply:
        break;
    }
    if (!snapping() || m_pointer != at || !m_drag.mode.isNone() || !m_currentRect.isEmpty() || m_shutterStarted)
        return;
    m_hoverFoundAt = at;
    if (found != m_hoverObject) {
        m_hoverObject = found;
        render();
    }
    Q_EMIT hoverSearched();
}

// Drawing.

QPoint SelectionView::loupePixel(const QPointF &point, const QSizeF &viewSize, const QSize &imageSize)
{
    const qreal s = imageSize.width() / viewSize.width();
    return QPoint(int(std::trunc(point.x() * s)), int(std::trunc((viewSize.height() - point.y()) * s)));
}

std::optional<QRectF> SelectionView::updateLoupe(const std::optional<QPointF> &point)
{
    if (!point || m_snapshot.isNull() || !generalSettings().magnifier) {
        m_loupe->hide();
        return std::nullopt;
    }
    m_loupe->show(m_snapshot, loupePixel(*point, bounds().size(), m_snapshot.size()));
    const QRectF circle = FramewrightGeometry::loupeCircle(*point, loupeDiameter, bounds());
    const qreal half = LoupeView::side / 2.0;
    place(m_loupe, QRectF(circle.center().x() - half, circle.center().y() - half, LoupeView::side, LoupeView::side));
    m_loupe->setVisible(true);
    return circle;
}

void SelectionView::fadeMessage(bool faded)
{
    if (faded == m_messageFaded)
        return;
    m_messageFaded = faded;
    auto *animation = new QPropertyAnimation(m_messageOpacity, "opacity", m_messageOpacity);
    animation->setDuration(messageFadeMilliseconds);
    animation->setEndValue(faded ? 0.1 : 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SelectionView::render()
{
    const PointerStyle style = pointerStyle();
    const std::optional<QPointF> crosshair
        = style.kind == PointerStyle::Kind::crosshair ? m_pointer : std::optional<QPointF>();
    const bool thirds = !m_drag.mode.isNone() && generalSettings().thirdsGrid;
    const std::optional<QRectF> highlight
        = m_drag.mode.isNone() && m_currentRect.isEmpty() ? m_hoverObject : std::optional<QRectF>();
    const bool isAdjusting = adjusting();
    const bool snappingActive = snapping();

    // 1. The drawn layers; after the release the animation owns them.
    if (!m_shutterStarted) {
        const QRectF before = m_layers.extent();
        m_layers.update(m_currentRect, bounds(), thirds, crosshair, highlight, m_looseRect);
        const QRectF dirty = before.united(m_layers.extent());
        if (!dirty.isEmpty())
            update(OverlaySpace::toWidget(dirty, height()).toAlignedRect().adjusted(-1, -1, 1, 1));
    }

    // 2. The cursor.
    applyCursor(false);

    // 3. The record bar's model follows the area.
    if (m_recordBar && !m_currentRect.isEmpty()) {
        if (m_recordBar->areaSize() != m_currentRect.size())
            m_recordBar->setAreaSize(m_currentRect.size());
        if (window())
            m_recordBar->areaChanged(m_currentRect.translated(m_globalFrame.topLeft()));
    }

    // 4. The confirm bar under the area while it is being adjusted.
    std::optional<QRectF> barRect;
    if (m_confirmBar) {
        if (isAdjusting) {
            const QSize size = m_confirmBar->sizeHint();
            m_confirmBar->resize(size);
            const QRectF frame = FramewrightGeometry::confirmBarFrame(QSizeF(size), m_currentRect, bounds());
            place(m_confirmBar, frame);
            m_confirmBar->show();
            barRect = QRectF(frame.topLeft(), QSizeF(size));
        } else {
            m_confirmBar->hide();
        }
    }

    // 5. The tips button beside the bar, or left of it when there is no room on the right.
    if (m_tipsButton) {
        if (isAdjusting && barRect) {
            const QSize size = m_tipsButton->sizeHint();
            m_tipsButton->resize(size);
            const qreal w = size.width(), h = size.height();
            const qreal barMaxX = barRect->x() + barRect->width();
            qreal x = std::max(m_currentRect.x() + m_currentRect.width() - w, barMaxX + 8);
            x = std::min(x, bounds().width() - 8 - w);
            if (x < barMaxX + 8)
                x = barRect->x() - 8 - w;
            const qreal y = barRect->center().y() - h / 2;
            const QRectF frame = Rects::integral(QRectF(x, y, w, h));
            place(m_tipsButton, frame);
            m_tipsButton->show();
            barRect = barRect->united(frame);
        } else {
            m_tipsButton->hide();
        }
    }

    // 6. The loupe.
    const std::optional<QRectF> loupeRect = updateLoupe(m_shutterStarted ? std::nullopt : crosshair);

    // 7. The size read-out beside what is measured.
    const QRectF measured = !m_currentRect.isEmpty() ? m_currentRect : highlight.value_or(QRectF());
    if (measured.isEmpty() || m_shutterStarted || (m_recordBar && isAdjusting)) {
        m_readout->hide();
    } else {
        qreal scale = m_scale;
        QString unit;
        if (m_mode == SelectionMode::record) {
            scale = 1;
            unit = Theme::sizeUnit();
        } else if (m_mode != SelectionMode::text && ScreenshotSettings(m_preferences.completeView()).retinaAt1x) {
            scale = 1;
        }
        m_readout->setValues(measured.size(), scale, unit);
        const QSize size = m_readout->sizeHint();
        m_readout->resize(size);
        const QRectF around = m_looseRect ? measured.united(*m_looseRect) : measured;
        place(m_readout, FramewrightGeometry::sizeReadoutFrame(QSizeF(size), around, bounds(), barRect, loupeRect));
        m_readout->show();
    }

    // 8. The per-screen message while several displays take part and nothing is chosen.
    const bool messageVisible
        = m_multipleDisplays && m_drag.mode.isNone() && m_currentRect.isEmpty() && !m_shutterStarted;
    if (messageVisible) {
        if (m_messageSnapping != snappingActive) {
            m_messageSnapping = snappingActive;
            m_message->setText(SelectionTexts::screenMessage(m_mode, snappingActive));
        }
        const QSize size = m_message->sizeHint();
        m_message->resize(size);
        const QRectF frame(std::round(bounds().center().x() - size.width() / 2.0),
            std::round(bounds().center().y() - size.height() / 2.0), size.width(), size.height());
        place(m_message, frame);
        m_message->show();
        const QRectF reach = frame.adjusted(-messageFadeReach, -messageFadeReach, messageFadeReach, messageFadeReach);
        fadeMessage(m_pointer && Rects::contains(reach, *m_pointer));
    } else {
        m_message->hide();
    }

    // 9. The hint bar near the top of the screen.
    HintState state = HintState::start;
    if (isAdjusting)
        state = HintState::adjusting;
    else if (!m_drag.mode.isNone() || !m_currentRect.isEmpty())
        state = HintState::dragging;
    const bool hintVisible = !m_shutterStarted && (!messageVisible || m_pointer.has_value());
    m_hint->setVisible(hintVisible);
    const bool hintSnapping = m_snaps && snappingActive;
    if (m_hintState == state && m_hintSnapping == hintSnapping)
        return;
    m_hintState = state;
    m_hintSnapping = hintSnapping;
    m_hintTitle = SelectionTexts::hintTitle(m_mode, state, snappingActive, m_multipleDisplays);
    m_hintKeys = SelectionTexts::hintKeys(m_mode, state, m_snaps, m_snapsByDefault);
    QLayout *layout = m_hint->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(new HintBar(m_hintTitle, m_hintKeys));
    m_hint->adjustSize();
    const QSize size = m_hint->sizeHint();
    m_hint->resize(size);
    place(m_hint,
        QRectF(std::round(bounds().center().x() - size.width() / 2.0), bounds().height() - hintTop - size.height(),
            size.width(), size.height()));
}

void SelectionView::releaseRecordBar()
{
    m_recordBar = nullptr;
}

void SelectionView::showStillOnly()
{
    if (m_frozen.isNull())
        return;
    m_stillOnly = true;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->hide();
    }
    // At once, not on the next turn: the window is unmapped right after this.
    repaint();
}

void SelectionView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    const qreal s = m_frozen.isNull() ? 1 : m_frozen.width() / qreal(width());
    if (m_frozen.isNull()) {
        painter.fillRect(dirty, Qt::black);
    } else {
        // Only the part that changed: a whole 4K still is a copy of 33 MB.
        painter.drawImage(
            QRectF(dirty), m_frozen, QRectF(dirty.x() * s, dirty.y() * s, dirty.width() * s, dirty.height() * s));
    }
    if (m_stillOnly)
        return;
    for (const QRectF &band : m_layers.dims()) {
        if (band.isEmpty())
            continue;
        const QRectF target = OverlaySpace::toWidget(band, height());
        if (!target.intersects(QRectF(dirty)))
            continue;
        if (m_dimmed.isNull())
            painter.fillRect(target, Theme::dim());
        else
            painter.drawImage(
                target, m_dimmed, QRectF(target.x() * s, target.y() * s, target.width() * s, target.height() * s));
    }
    // The strokes are laid out in overlay points: flip once for all of them.
    painter.translate(0, height());
    painter.scale(1, -1);
    m_layers.paint(painter);
}
