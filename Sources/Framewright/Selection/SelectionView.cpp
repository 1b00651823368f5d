/*
 * Runs one screen's selection overlay: it turns mouse and key input into an area, shows that area
 * over a frozen still, and reports it through onFinish. Input handlers update m_drag, m_pointer
 * and m_modifiers, then end in render(), which places the child widgets and marks the changed part
 * for paintEvent(). Modes that snap finish through release() as soon as an area is taken; record
 * and scroll first keep the area open for adjusting. Areas are held in overlay points with y
 * upward, and OverlaySpace converts them at the widget border. Once m_shutterStarted is set, the
 * area is fixed and most input is ignored.
 */
#include "Framewright/Selection/SelectionView.h"

#include "Framewright/Design/HeldPress.h"
#include "Framewright/Design/HintBar.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/SizeUnit.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Selection/LoupeView.h"
#include "Framewright/Selection/ModifierKeys.h"
#include "Framewright/Selection/OverlaySpace.h"
#include "Framewright/Selection/SelectionAccessories.h"
#include "Framewright/Selection/SelectionFrames.h"
#include "Framewright/Selection/SelectionRecordBar.h"
#include "Framewright/Selection/SelectionSnapping.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/Rects.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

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
constexpr qreal messageFadeReach = 50;
constexpr int releaseMilliseconds = 90;
constexpr int reducedMotionFadeMilliseconds = 150;
constexpr int messageFadeMilliseconds = 400;

QPainterPath interpolated(const QPainterPath &from, const QPainterPath &to, qreal t)
{
    // Paths of different shape cannot be paired point by point, so the target is used at once.
    // Otherwise each point moves in a straight line: from x 10 to x 14 at t 0.25 gives 11.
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
    // paintEvent() covers every dirty pixel with the still or with black, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // No event has reached the view yet, so the keyboard is asked directly. This has to come
    // before makeSnapping(), which reads the modifiers to learn whether Ctrl was already down.
    m_modifiers = QGuiApplication::queryKeyboardModifiers();
    makeSnapping(setup.snapsByDefault);

    // Children stack in creation order: read-out, loupe, hint, message, confirm bar, tips button.
    m_readout = new SizeReadout(this);
    // A press on the read-out has to reach the view below it and start or continue a drag; the
    // hint and the message are set up the same way.
    m_readout->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_readout->hide();
    m_loupe = new LoupeView(this);
    m_loupe->hide();
    m_hint = new QWidget(this);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *hintLayout = new QVBoxLayout(m_hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    // The container follows the size of its content, which placeHint() replaces whenever the hint
    // changes.
    hintLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_hint->hide();
    m_message = new ScreenMessage(this);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_message->setText(SelectionTexts::screenMessage(m_mode, false));
    m_messageOpacity = new QGraphicsOpacityEffect(m_message);
    m_messageOpacity->setOpacity(1);
    m_message->setGraphicsEffect(m_messageOpacity);
    m_message->hide();

    // The bars and the tips keep these callbacks and may run them late, so each one checks that
    // the view still exists.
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
        // No bar is made in this branch to take the accessory over, so the view deletes it.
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

void SelectionView::makeSnapping(bool snapsByDefault)
{
    SelectionSnapping::Scene scene;
    scene.size = [this] { return bounds().size(); };
    scene.restingPointer = [this]() -> std::optional<QPointF> {
        // Hover search applies to an idle view: none during a drag, with an area chosen, or after
        // the shutter has started.
        if (!m_drag.mode.isNone() || !m_currentRect.isEmpty() || m_shutterStarted)
            return std::nullopt;
        return m_pointer;
    };
    scene.drawingNewArea = [this] { return m_drag.mode.kind == DragMode::Kind::newArea && !m_shutterStarted; };
    // A Control key held from the shortcut that opened the overlay counts only once released.
    m_snapping = new SelectionSnapping(SelectionModes::snaps(m_mode), snapsByDefault,
        m_modifiers.testFlag(Qt::ControlModifier), m_scale, std::move(scene), this);
    connect(m_snapping, &SelectionSnapping::stillNeeded, this, [this] {
        if (onStillNeeded)
            onStillNeeded();
    });
    connect(m_snapping, &SelectionSnapping::gridChanged, this, &SelectionView::gridChanged);
    connect(m_snapping, &SelectionSnapping::hoverSearched, this, &SelectionView::hoverSearched);
    connect(m_snapping, &SelectionSnapping::hoverChanged, this, &SelectionView::render);
    // The pointer may be standing still when a trim arrives, so the last step is run again at the
    // same point to pick it up.
    connect(m_snapping, &SelectionSnapping::drawAgain, this, [this] { drag(m_drag.lastPoint); });
    // The answer comes from a worker, and by then a drag may have begun or an area been chosen;
    // the object is then ignored. Otherwise it becomes the area, and a mode that snaps finishes
    // right away.
    connect(m_snapping, &SelectionSnapping::objectFound, this, [this](const QRectF &found) {
        if (!m_drag.mode.isNone() || !m_currentRect.isEmpty() || m_shutterStarted)
            return;
        m_currentRect = clamped(found);
        render();
        if (SelectionModes::snaps(m_mode))
            release();
    });
}

SelectionView::~SelectionView()
{
    // The stills are a screen's worth of pixels each, and the overlay closes just as the capture
    // starts: the last references are dropped on a worker, which hands the memory back to the system.
    QImage loupeImage = m_loupe ? m_loupe->takeImage() : QImage();
    // The job has an empty body on purpose: the images are moved into its captures and are let go
    // when the job itself is destroyed.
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
    // Flips the frame from y upward to y downward and rounds to whole points, because move() takes
    // integers.
    const QRectF frame = OverlaySpace::toWidget(overlayFrame, height());
    piece->move(QPoint(int(std::round(frame.x())), int(std::round(frame.y()))));
}

void SelectionView::setFrozen(const QImage &still)
{
    m_frozen = still;
    // The old dimmed copy belongs to the old still. Clearing it makes paintEvent() use the
    // translucent fill until the new copy arrives.
    m_dimmed = QImage();
    // Each still gets its own number, so a slow worker cannot put the dimmed copy of an earlier
    // still over a later one.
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
        // No repaint is needed here, as the copy looks the same as the fill already on screen.
        self->m_dimmed = dimmed;
    });
}

void SelectionView::setSnapshot(const QImage &snapshot)
{
    // Kept here for the loupe and passed on for snapping. The grid is not started by this;
    // prepareSnapping() or unpackSnapshot() does that.
    m_snapshot = snapshot;
    m_snapping->setSnapshot(snapshot);
}

void SelectionView::setArea(const QRectF &area)
{
    // After the shutter the area has been handed to the release, so a change now would show
    // something other than what is reported.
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
    // The state in which the bars show and the hint offers its confirming keys. The other modes do
    // not reach it, since they are not listed here and finish when the button comes up.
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
    // Fetched anew for each step, because Ctrl or a new grid may have changed whether the step is
    // trimmed. The function is empty while snapping is off.
    const std::function<std::optional<QRectF>(const QRectF &)> snap = m_snapping->trimForDrag();
    const DragResult result
        = SelectionEditing::drag(m_drag, to, m_modifiers.testFlag(Qt::ShiftModifier), bounds(), snap);
    // The untrimmed area is kept beside the trimmed one so that the layers can draw both and the
    // read-out can stay clear of both.
    m_looseRect = result.loose;
    m_currentRect = result.rect;
    render();
}

void SelectionView::nudge(int key, bool shift)
{
    if (m_currentRect.isEmpty())
        return;
    // One point, or ten with Shift. With y upward, Down is negative: Shift+Down takes an area at y
    // 300 to y 290, and keptInside() holds it on the screen.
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
    // A drag works its area out from these starting values at each step, so they are what has to
    // shift. A change to m_currentRect alone would be overwritten by the next step.
    m_drag.startPoint += delta;
    m_drag.initialRect.translate(delta);
    drag(m_drag.lastPoint);
}

void SelectionView::confirm(RecordingFormat format)
{
    if (m_currentRect.isEmpty() || !m_drag.mode.isNone())
        return;
    // A mode that snaps goes through the closing animation, which reports the video format
    // whatever was passed in; the format counts for the modes that report directly below.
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
    // The result is kept within the bounds it is given and may differ from the size asked for;
    // render() then tells the record bar the size really in use.
    m_currentRect = SelectionEditing::resizedAround(m_currentRect, size, bounds());
    render();
}

void SelectionView::takeWholeScreen()
{
    if (m_shutterStarted)
        return;
    // Announced just as a press that begins a new area is, before the area changes.
    if (onBegin)
        onBegin();
    // Ending any drag first lets adjusting() become true, so the bar appears under the full area.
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
            if (self && self->onWantsFocus)
                self->onWantsFocus();
        });
}

std::optional<QRectF> SelectionView::barScreenFrame() const
{
    if (!m_confirmBar || !m_confirmBar->isVisible() || !window())
        return std::nullopt;
    const QRectF frame = OverlaySpace::fromWidget(QRectF(m_confirmBar->geometry()), height());
    // With y upward, topLeft() is the corner with the smallest y, which is the lower-left corner
    // of the screen. A bar at (700, 80) on a screen whose frame starts at (1920, 0) is at (2620,
    // 80).
    return frame.translated(m_globalFrame.topLeft());
}

PointerStyle SelectionView::pointerStyle() const
{
    if (!m_pointer)
        return { PointerStyle::Kind::arrow, {} };
    if (m_shutterStarted)
        return { PointerStyle::Kind::crosshair, {} };
    const QPointF widgetPoint = OverlaySpace::toWidget(*m_pointer, height());
    // The order of the checks matters: a bar lies on top of the area and gets the arrow first,
    // then a running drag keeps its own shape wherever the pointer goes, and only an idle pointer
    // is tested against the edges and inside of the area.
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
    // This result also tells render() to draw the crosshair lines and show the loupe, so a change
    // here alters more than the cursor shape.
    return { PointerStyle::Kind::crosshair, {} };
}

void SelectionView::applyCursor(bool force)
{
    if (!m_pointer)
        return;
    const PointerStyle style = pointerStyle();
    // render() runs on every pointer move, so the cursor is set only when the style differs or the
    // caller forces it.
    if (!force && m_appliedStyle && *m_appliedStyle == style)
        return;
    setCursor(style.cursorShape());
    m_appliedStyle = style;
}

void SelectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window that opens under a resting pointer may have had no enter event yet, so the position
    // is read directly for the first drawing.
    const QPointF local = mapFromGlobal(QCursor::pos());
    if (Rects::contains(QRectF(rect()), local))
        m_pointer = overlayPoint(local);
    render();
    takeHeldDrag();
}

void SelectionView::enterEvent(QEnterEvent *event)
{
    if (onWantsFocus)
        onWantsFocus();
    // Modifiers may have changed while the pointer was over another screen, so they are taken from
    // this event before anything depends on them.
    m_modifiers = event->modifiers();
    pointerMoved(overlayPoint(event->position()));
}

void SelectionView::leaveEvent(QEvent *)
{
    // With no pointer here, the crosshair and loupe go, and so does the hint while the per-screen
    // message is showing.
    m_pointer.reset();
    render();
}

void SelectionView::pointerMoved(const QPointF &point)
{
    // The Ctrl state is settled first, because the snapping below ignores the move altogether
    // while it is off.
    noteCommand(m_modifiers);
    m_pointer = point;
    m_snapping->pointerMoved(m_pointer, !m_frozen.isNull(), m_drag.mode.isNone() && m_currentRect.isEmpty());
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
    // The button can be down without a drag of this view, for instance when the press was not
    // accepted; such moves change nothing.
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
    pressAt(overlayPoint(event->position()));
}

void SelectionView::takeHeldDrag()
{
    if (m_shutterStarted || !m_drag.mode.isNone())
        return;
    const std::optional<QPoint> press = HeldPress::takeInside(QRect(mapToGlobal(QPoint(0, 0)), size()));
    if (!press)
        return;
    // The window the press went to keeps the pointer until the button comes up; this view takes it.
    m_heldDrag = true;
    // Grabbing brings the moves and the release here, and m_heldDrag reminds mouseReleaseEvent()
    // to give the mouse back.
    grabMouse();
    m_modifiers = QGuiApplication::keyboardModifiers();
    pressAt(overlayPoint(mapFromGlobal(QPointF(*press))));
    // The pointer may have travelled between the press and this moment, so that stretch is drawn
    // at once instead of with the next move.
    const QPointF now = overlayPoint(mapFromGlobal(QCursor::pos()));
    if (now != m_drag.startPoint)
        drag(now);
}

void SelectionView::pressAt(const QPointF &point)
{
    if (onWantsFocus)
        onWantsFocus();
    noteCommand(m_modifiers);
    // Drops the previous press's pending click, lookup and trims before the new drag is set up.
    m_snapping->pressed();
    m_pointer = point;
    m_drag.startPoint = point;
    m_drag.lastPoint = point;
    m_drag.initialRect = m_currentRect;
    // The hit test runs against the old area, so it comes before that area is cleared. A press on
    // its edge or inside resizes or moves it; a press elsewhere starts a new one, and only then is
    // onBegin called.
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
    // Done before the checks below, so the mouse is given back even when the release is otherwise
    // ignored. The exchange clears the flag, so it happens once per held drag.
    if (event->button() == Qt::LeftButton && std::exchange(m_heldDrag, false))
        releaseMouse();
    if (event->button() != Qt::LeftButton || m_shutterStarted || m_drag.mode.isNone())
        return;
    m_modifiers = event->modifiers();
    const QPointF point = overlayPoint(event->position());
    if (m_drag.mode.kind == DragMode::Kind::newArea && m_snapping->settleTrim())
        drag(m_drag.lastPoint);
    const DragMode finished = m_drag.mode;
    m_drag.mode = DragMode::none();
    m_drag.spaceHeld = false;
    m_looseRect.reset();
    m_pointer = point;
    if (finished.kind == DragMode::Kind::newArea) {
        const QPointF moved = point - m_drag.startPoint;
        // A press and release less than 3 points apart is a click: a shift of (2, 2) is about 2.83
        // and counts, while (2, 3) is about 3.61 and is a drag.
        const bool click = std::hypot(moved.x(), moved.y()) < 3 && snapping() && Rects::contains(bounds(), point);
        const std::optional<QRectF> hovered = m_snapping->hoverObject();
        // The highlighted object is taken at once if it was found at exactly this point, which
        // saves a second search.
        if (click && m_snapping->hoverFoundAt() == point && hovered) {
            m_currentRect = clamped(*hovered);
        } else {
            if (m_currentRect.width() < SelectionEditing::minimumSide
                || m_currentRect.height() < SelectionEditing::minimumSide)
                m_currentRect = QRectF();
            // If the point was already searched and held nothing, the click takes nothing.
            // Otherwise the search runs now and its answer arrives later through objectFound.
            if (click && m_snapping->hoverFoundAt() != point)
                takeObject(point);
        }
    }
    m_snapping->forgetHover();
    render();
    // While a click lookup is still running the area is empty, so nothing is released here; the
    // objectFound handler does it when the answer comes.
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
            // Restores the event that was being forwarded before, not null, so that a nested
            // forward does not make the outer key look new when it comes back up.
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
    // A modifier key's own event may carry the state from before the key, so the modifiers are
    // worked out as they stand after it.
    if (ModifierKeys::isModifier(event->key())) {
        flagsChanged(ModifierKeys::after(event));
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
        // Alt chooses GIF in record mode alone; elsewhere Alt+Enter confirms like plain Enter.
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
        // Qt's modifiers() does not report Caps Lock, so that bit is read from the native
        // modifiers. The keypad flag is masked out because it is not a key being held.
        const bool bare
            = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !(event->nativeModifiers() & lockMask);
        if (m_mode == SelectionMode::record && m_drag.mode.isNone() && bare) {
            takeWholeScreen();
            return;
        }
        break;
    }
    case Qt::Key_Space:
        // Sets the flag without redrawing: it takes effect with the next drag step. Space is
        // consumed in any case and does not go on to the inherited handling.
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
    if (ModifierKeys::isModifier(event->key())) {
        flagsChanged(ModifierKeys::after(event));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        // Holding a key can produce repeated release events; counting those would drop the flag
        // while Space is still down.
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
    // Shift and Ctrl alter the shape of a drawn area even when the pointer is still, so the last
    // step is worked out again with the new modifiers.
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
    // Set before render(), which then hides the bars, read-out, loupe, message and hint and leaves
    // the layers to the animation. It also makes a second call return above.
    m_shutterStarted = true;
    const QRectF area = m_currentRect;
    render();
    // With reduced motion the whole window fades and no shape moves; the area is reported after
    // the fade in the same way.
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
    // A curve that covers most of the way early and then settles, so the brackets seem to snap
    // shut.
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
    m_release->setEasingCurve(curve);
    m_release->setStartValue(0.0);
    m_release->setEndValue(1.0);
    connect(m_release, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &value) {
        const qreal t = value.toReal();
        // The extent is read before and after the step, so the repaint also covers the strokes
        // being left behind. At t 0.25 the thirds are at opacity 0.75.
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
    return m_snapping->snapping();
}

bool SelectionView::noteCommand(Qt::KeyboardModifiers modifiers)
{
    return m_snapping->noteCommand(modifiers);
}

void SelectionView::prepareSnapping()
{
    m_snapping->prepareSnapping();
}

void SelectionView::unpackSnapshot()
{
    m_snapping->unpackSnapshot();
}

bool SelectionView::hasGrid() const
{
    return m_snapping->hasGrid();
}

std::optional<QRectF> SelectionView::snapped(const QRectF &rect) const
{
    return m_snapping->snapped(rect);
}

void SelectionView::findHoverObject()
{
    m_snapping->findHoverObject();
}

void SelectionView::takeObject(const QPointF &point)
{
    m_snapping->takeObject(point);
}

std::optional<QRectF> SelectionView::hoverObject() const
{
    return m_snapping->hoverObject();
}

// Drawing.

QPoint SelectionView::loupePixel(const QPointF &point, const QSizeF &viewSize, const QSize &imageSize)
{
    // One factor, from the widths, serves both axes, and y is flipped to count from the top. In a
    // 1920 × 1080 view with a 3840 × 2160 image, the point (100.4, 1000.3) gives pixel (200, 159).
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
    // The widget is centred on this circle but has a side of its own. The circle is what is
    // returned, so that the read-out keeps clear of the visible part.
    const QRectF circle = FramewrightGeometry::loupeCircle(*point, loupeDiameter, bounds());
    const qreal half = LoupeView::side / 2.0;
    place(m_loupe, QRectF(circle.center().x() - half, circle.center().y() - half, LoupeView::side, LoupeView::side));
    m_loupe->setVisible(true);
    return circle;
}

void SelectionView::fadeMessage(bool faded)
{
    // render() calls this on each pass; without the check every pointer move would start another
    // animation.
    if (faded == m_messageFaded)
        return;
    m_messageFaded = faded;
    auto *animation = new QPropertyAnimation(m_messageOpacity, "opacity", m_messageOpacity);
    animation->setDuration(messageFadeMilliseconds);
    // No start value is set, so the animation begins at the present opacity, and a fade turned
    // round halfway does not jump.
    animation->setEndValue(faded ? 0.1 : 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SelectionView::render()
{
    const PointerStyle style = pointerStyle();
    const std::optional<QPointF> crosshair
        = style.kind == PointerStyle::Kind::crosshair ? m_pointer : std::optional<QPointF>();
    // An object is highlighted only while a click could take it: nothing being dragged and nothing
    // chosen.
    const std::optional<QRectF> highlight
        = m_drag.mode.isNone() && m_currentRect.isEmpty() ? m_snapping->hoverObject() : std::optional<QRectF>();
    // After the release the animation owns the drawn layers.
    if (!m_shutterStarted)
        renderLayers(crosshair, highlight);
    applyCursor(false);
    followArea();
    // The order from here on matters: the read-out avoids the bars and the loupe, so it needs
    // their frames first, and the hint depends on whether the message is showing.
    const std::optional<QRectF> barRect = placeBars();
    const std::optional<QRectF> loupeRect = updateLoupe(m_shutterStarted ? std::nullopt : crosshair);
    placeReadout(highlight, barRect, loupeRect);
    const bool messageVisible = placeMessage();
    placeHint(messageVisible);
}

void SelectionView::renderLayers(const std::optional<QPointF> &crosshair, const std::optional<QRectF> &highlight)
{
    const bool thirds = !m_drag.mode.isNone() && generalSettings().thirdsGrid;
    // Taken before the update, so that the old strokes are repainted along with the new ones. The
    // extra point on each side covers edges that fall between pixels.
    const QRectF before = m_layers.extent();
    m_layers.update(m_currentRect, bounds(), thirds, crosshair, highlight, m_looseRect);
    const QRectF dirty = before.united(m_layers.extent());
    if (!dirty.isEmpty())
        update(OverlaySpace::toWidget(dirty, height()).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void SelectionView::followArea()
{
    if (!m_recordBar || m_currentRect.isEmpty())
        return;
    // A resize asked for by the bar comes back through render(); comparing first avoids telling
    // the bar a size it already has.
    if (m_recordBar->areaSize() != m_currentRect.size())
        m_recordBar->setAreaSize(m_currentRect.size());
    if (window())
        m_recordBar->areaChanged(m_currentRect.translated(m_globalFrame.topLeft()));
}

std::optional<QRectF> SelectionView::placeBars()
{
    // The confirm bar under the area while it is being adjusted, the tips button beside it.
    const bool isAdjusting = adjusting();
    std::optional<QRectF> barRect;
    if (m_confirmBar) {
        if (isAdjusting) {
            const QSize size = m_confirmBar->sizeHint();
            // The bar's size hint can change while it is up, so it is sized again before each
            // placement.
            m_confirmBar->resize(size);
            const QRectF frame = FramewrightGeometry::confirmBarFrame(QSizeF(size), m_currentRect, bounds());
            place(m_confirmBar, frame);
            m_confirmBar->show();
            barRect = QRectF(frame.topLeft(), QSizeF(size));
        } else {
            m_confirmBar->hide();
        }
    }
    if (m_tipsButton) {
        // The tips button is placed in relation to the bar, so it shows only with it. The returned
        // frame joins the two, so that the read-out avoids both.
        if (isAdjusting && barRect) {
            const QSize size = m_tipsButton->sizeHint();
            m_tipsButton->resize(size);
            const QRectF frame = SelectionFrames::tipsButton(QSizeF(size), m_currentRect, *barRect, bounds());
            place(m_tipsButton, frame);
            m_tipsButton->show();
            barRect = barRect->united(frame);
        } else {
            m_tipsButton->hide();
        }
    }
    return barRect;
}

void SelectionView::placeReadout(const std::optional<QRectF> &highlight, const std::optional<QRectF> &barRect,
    const std::optional<QRectF> &loupeRect)
{
    // Beside what is measured.
    const QRectF measured = !m_currentRect.isEmpty() ? m_currentRect : highlight.value_or(QRectF());
    if (measured.isEmpty() || m_shutterStarted || (m_recordBar && adjusting())) {
        m_readout->hide();
        return;
    }
    // Sizes are normally in pixels, so points are multiplied by the screen's scale. Recording uses
    // plain points with the chosen unit, and the retinaAt1x setting gives scale 1 in the remaining
    // modes except text, which keeps m_scale.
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

bool SelectionView::placeMessage()
{
    // While several displays take part and nothing is chosen.
    const bool visible = m_multipleDisplays && m_drag.mode.isNone() && m_currentRect.isEmpty() && !m_shutterStarted;
    if (!visible) {
        m_message->hide();
        return false;
    }
    const bool snappingActive = snapping();
    // The text is set again only when snapping turns over, as this runs on every render.
    if (m_messageSnapping != snappingActive) {
        m_messageSnapping = snappingActive;
        m_message->setText(SelectionTexts::screenMessage(m_mode, snappingActive));
    }
    const QSize size = m_message->sizeHint();
    m_message->resize(size);
    const QRectF frame = SelectionFrames::message(QSizeF(size), bounds());
    place(m_message, frame);
    m_message->show();
    // The message fades once the pointer comes within 50 points of it: a frame from x 800 to 1120
    // reacts from 750 to 1170.
    const QRectF reach = frame.adjusted(-messageFadeReach, -messageFadeReach, messageFadeReach, messageFadeReach);
    fadeMessage(m_pointer && Rects::contains(reach, *m_pointer));
    return true;
}

void SelectionView::placeHint(bool messageVisible)
{
    const HintState state = SelectionFrames::hintState(adjusting(), !m_drag.mode.isNone(), !m_currentRect.isEmpty());
    // While the message is up on each display, the hint appears only on the one that has the
    // pointer.
    m_hint->setVisible(!m_shutterStarted && (!messageVisible || m_pointer.has_value()));
    const bool snappingActive = snapping();
    const bool hintSnapping = m_snapping->snaps() && snappingActive;
    // The bar is built anew only when its words could differ; the visibility above is still set on
    // each pass.
    if (m_hintState == state && m_hintSnapping == hintSnapping)
        return;
    m_hintState = state;
    m_hintSnapping = hintSnapping;
    m_hintTitle = SelectionTexts::hintTitle(m_mode, state, snappingActive, m_multipleDisplays);
    m_hintKeys = SelectionTexts::hintKeys(m_mode, state, m_snapping->snaps(), m_snapping->snapsByDefault());
    QLayout *layout = m_hint->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleting a layout item does not delete the widget it holds, so the old hint bar is
        // deleted separately.
        delete item->widget();
        delete item;
    }
    layout->addWidget(new HintBar(m_hintTitle, m_hintKeys));
    m_hint->adjustSize();
    const QSize size = m_hint->sizeHint();
    m_hint->resize(size);
    place(m_hint, SelectionFrames::hint(QSizeF(size), bounds()));
}

void SelectionView::releaseRecordBar()
{
    // The view only borrows this object. Once the pointer is cleared, followArea() stops reporting
    // to it and placeReadout() no longer hides the read-out for it while adjusting.
    m_recordBar = nullptr;
}

void SelectionView::showStillOnly()
{
    // Without a still, hiding everything would leave a black screen, so nothing is done.
    if (m_frozen.isNull())
        return;
    m_stillOnly = true;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Children that are windows of their own are not part of this view's picture and are left
        // as they are.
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
    // Image pixels per widget point. A still 3840 wide in a view 1920 wide gives 2, so the dirty
    // part (10, 20) sized 30 × 40 is read from (20, 40) sized 60 × 80.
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
        // The ready-made copy replaces the still already drawn in this band; until it exists, a
        // translucent fill over that still gives the same picture.
        if (m_dimmed.isNull())
            painter.fillRect(target, Theme::dim());
        else
            painter.drawImage(
                target, m_dimmed, QRectF(target.x() * s, target.y() * s, target.width() * s, target.height() * s));
    }
    // The strokes are laid out in overlay points: flip once for all of them.
    painter.translate(0, height());
    // Together with the shift above, this turns overlay y into widget y: in a view 1080 high, y
    // 100 lands at 980. It has to follow the band drawing, which uses widget coordinates.
    painter.scale(1, -1);
    m_layers.paint(painter);
}
