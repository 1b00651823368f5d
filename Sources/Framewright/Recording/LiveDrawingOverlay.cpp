/*
 * A canvas window over the recorded area is switched between letting input through and taking it.
 * beginDrawing remembers who had the keyboard before taking it, and endDrawing or the destructor
 * gives it back. Apart from that, a timer looks for the cover under the pointer and moves one
 * reused remove button to its corner; m_removeTarget links that button to the mark its press will
 * remove.
 */
#include "Framewright/Recording/LiveDrawingOverlay.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Recording/CoverRemoveButton.h"
#include "Platform/X11/Windows/InputFocus.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

namespace {

// A shape with nothing in the window: an empty region would mean no shape at all.
QRegion nothingShown()
{
    // The pixel at (-1, -1) lies just outside the window, so the region is not empty and still
    // shows nothing.
    return QRegion(-1, -1, 1, 1);
}

} // namespace

LiveDrawingOverlay::LiveDrawingOverlay(const QRect &area, const DrawingCanvas::Settings &settings, bool translucent,
    PreferencesStore *preferences, QObject *parent)
    : QObject(parent)
    , m_area(area)
    , m_canvas(std::make_unique<DrawingCanvas>(area.size(), settings, translucent, preferences))
{
    DrawingCanvas *canvas = m_canvas.get();
    canvas->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
    canvas->setAttribute(Qt::WA_ShowWithoutActivating);
    canvas->setAttribute(Qt::WA_X11DoNotAcceptFocus, false);
    if (translucent) {
        canvas->setAttribute(Qt::WA_TranslucentBackground);
        canvas->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    canvas->setWindowTitle(QStringLiteral("Lumatrope Drawing"));
    canvas->setGeometry(area);
    // The shape goes on before the window is mapped, so no unpainted area covers the screen in
    // between.
    if (!translucent)
        canvas->setMask(nothingShown());
    canvas->show();
    canvas->raise();

    // A changed mark can add or take away the cover under a resting pointer, so the button is
    // checked at once instead of at the next tick.
    connect(canvas, &DrawingCanvas::changed, this, [this] {
        Q_EMIT changed();
        pointerMoved();
    });
    connect(canvas, &DrawingCanvas::escapePressed, this, &LiveDrawingOverlay::endDrawing);
    connect(canvas, &DrawingCanvas::paintedRegionChanged, this, &LiveDrawingOverlay::applyShape);

    // The display tells no client about pointer moves over other clients' windows: the pointer is looked at
    // a few dozen times a second while there is a cover to offer the button for.
    m_pointerWatch.setInterval(40);
    // An interval of 40 ms makes 25 looks a second. The timer runs for the overlay's whole life;
    // without covers a tick ends at the first test in pointerMoved.
    connect(&m_pointerWatch, &QTimer::timeout, this, &LiveDrawingOverlay::pointerMoved);
    m_pointerWatch.start();
}

LiveDrawingOverlay::~LiveDrawingOverlay()
{
    // Pointer and keyboard are given back here directly, without endDrawing, so no signals go out
    // during destruction.
    m_pointerWatch.stop();
    if (m_drawing) {
        if (m_pointerGrabbed)
            InputFocus::ungrabPointer();
        if (m_canvas->isActiveWindow())
            InputFocus::give(m_focusBefore.value_or(0));
    }
    delete m_removeButton.data();
    m_canvas->tearDown();
}

quint32 LiveDrawingOverlay::windowID() const
{
    return quint32(m_canvas->winId());
}

void LiveDrawingOverlay::setClickThrough(bool through)
{
    // Set on the native window alone: the widget's own flags would re-create and re-map it.
    if (QWindow *window = m_canvas->windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, through);
}

void LiveDrawingOverlay::beginDrawing()
{
    // A repeated call must stop here: it would overwrite m_focusBefore with the canvas's own
    // window, and the keyboard could not go back to where it came from.
    if (m_drawing)
        return;
    m_drawing = true;
    m_canvas->setDrawing(true);
    setClickThrough(false);
    m_canvas->raise();
    m_focusBefore = InputFocus::current();
    InputFocus::give(windowID());
    m_canvas->activateWindow();
    m_canvas->setFocus(Qt::OtherFocusReason);
    // The result of the grab is kept, so only a grab that succeeded is released later.
    if (!m_canvas->isTranslucent())
        m_pointerGrabbed = InputFocus::grabPointer(windowID());
    Q_EMIT drawingChanged(true);
    Q_EMIT changed();
}

void LiveDrawingOverlay::endDrawing()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    m_canvas->setDrawing(false);
    if (m_pointerGrabbed) {
        InputFocus::ungrabPointer();
        m_pointerGrabbed = false;
    }
    setClickThrough(true);
    // The window stays on screen; only the keyboard goes back.
    const std::optional<quint32> focus = InputFocus::current();
    // Focus that has moved to another window during drawing is left there.
    if (focus && *focus == windowID())
        InputFocus::give(m_focusBefore.value_or(0));
    m_focusBefore.reset();
    Q_EMIT drawingChanged(false);
    Q_EMIT changed();
}

void LiveDrawingOverlay::clearCanvas()
{
    m_canvas->clear();
}

void LiveDrawingOverlay::applyShape()
{
    if (m_canvas->isTranslucent())
        return;
    const QRegion painted = m_canvas->paintedRegion();
    m_canvas->setMask(painted.isEmpty() ? nothingShown() : painted);
}

void LiveDrawingOverlay::pointerMoved()
{
    if (m_canvas->covers().isEmpty()) {
        hideRemoveButton();
        return;
    }
    const QPoint at = QCursor::pos();
    // While a mouse button is held, for example during a stroke, the remove button is hidden so
    // that it does not get in the way.
    if (!InputFocus::anyButtonPressed() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // The button stays while the pointer is on it, though that is off the cover.
        if (m_removeButton && m_removeButton->isVisible() && m_removeButton->frameGeometry().contains(at)
            && m_canvas->hasCover(m_removeTarget))
            return;
        // With the area at (100, 50), a pointer at (130, 90) is canvas point (30, 40). A hit whose
        // rectangle starts at (20, 30) puts the button's corner point at (120, 80).
        if (m_area.contains(at)) {
            if (const std::optional<DrawingCanvas::CoverHit> hit = m_canvas->cover(QPointF(at - m_area.topLeft()))) {
                showRemoveButton(hit->id, m_area.topLeft() + hit->rect.topLeft().toPoint());
                return;
            }
        }
    }
    hideRemoveButton();
}

void LiveDrawingOverlay::showRemoveButton(qint64 id, const QPoint &corner)
{
    if (!m_removeButton) {
        auto *button = new CoverRemoveButton;
        m_removeButton = new HUDPanel(button, HUDPanel::aboveStatusBar);
        m_removeButton->setWindowTitle(QStringLiteral("Lumatrope Remove Cover"));
        m_removeButton->resize(button->sizeHint());
        if (!m_removeButton->isTranslucent())
            m_removeButton->setMask(QRegion(QRect(QPoint(4, 4), QSize(20, 20)), QRegion::Ellipse));
        connect(button, &CoverRemoveButton::pressed, this, &LiveDrawingOverlay::removeTarget);
    }
    m_removeTarget = id;
    const QSize size = m_removeButton->size();
    // Centres the button on the corner: a 28 × 28 button for corner (120, 80) is moved to (106,
    // 66).
    m_removeButton->move(corner - QPoint(size.width() / 2, size.height() / 2));
    if (!m_removeButton->isVisible())
        m_removeButton->showInFront();
}

void LiveDrawingOverlay::hideRemoveButton()
{
    m_removeTarget.reset();
    if (m_removeButton && m_removeButton->isVisible())
        m_removeButton->hidePanel();
}

void LiveDrawingOverlay::removeTarget()
{
    if (!m_removeTarget)
        return;
    // The id is copied first because hideRemoveButton clears m_removeTarget.
    const qint64 id = *m_removeTarget;
    hideRemoveButton();
    m_canvas->removeMark(id);
}
