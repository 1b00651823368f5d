/*
 * Shows the capture history as a strip along the top of the pointer's screen and takes it away
 * again. Opening builds a model, a view and a panel, wires the model's requests and the panel's
 * keys, then fades and slides the panel in. m_panel and m_model refer to the current strip only:
 * closing clears them first, and the old panel then fades out and deletes itself, so a new strip
 * can open meanwhile. Losing the activation also closes the strip, unless a tile's menu has taken
 * it.
 */
#include "Framewright/History/CaptureHistoryPanel.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/History/CaptureHistoryModel.h"
#include "Framewright/History/CaptureHistoryTile.h"
#include "Framewright/History/CaptureHistoryView.h"
#include "Framewright/Services/LibraryController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Keys/KeySymbols.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

// The character a key types without modifiers: its level-one keysym, so that Ctrl with the key that
// types "2" picks the second filter whatever Qt makes of the key with Ctrl held.
std::optional<QChar> unmodifiedCharacter(const QKeyEvent &event, CapturePlatform &platform)
{
    // Once the platform knows the key, its answer is final: a keysym without a Latin character
    // gives nothing and does not fall back to Qt's key.
    if (const std::optional<quint32> keysym = platform.baseKeysym(event.nativeScanCode())) {
        if (const std::optional<char16_t> character = KeySymbols::latinCharacter(*keysym))
            return QChar(*character);
        return std::nullopt;
    }
    // Where the platform cannot say (tests offscreen), the event's own key stands in.
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return QChar(u'0' + (event.key() - Qt::Key_0));
    return std::nullopt;
}

} // namespace

CaptureHistoryPanel::CaptureHistoryPanel(CapturePlatform &platform, Thumbnails &thumbnails,
    std::function<void(const LibraryItem &)> restore, QObject *parent)
    : QObject(parent), m_platform(platform), m_thumbnails(thumbnails), m_restore(std::move(restore))
{ }

CaptureHistoryPanel::~CaptureHistoryPanel()
{
    // This covers the current strip; one already fading out is no longer in m_panel and sees to
    // its own deletion.
    delete m_panel.data();
}

void CaptureHistoryPanel::show(LibraryController &library)
{
    // An open strip is removed without animation, so showing again replaces it with a fresh one.
    close(false);
    QScreen *screen = ScreenHelpers::pointerScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The strip keeps 10 pixels free on the left and right and 6 above: an available width of 1920
    // leaves 1900.
    const QRect frame(available.x() + 10, available.y() + 6, available.width() - 20, height);

    auto *model = new CaptureHistoryModel(library);
    auto *view = new CaptureHistoryView(*model, m_thumbnails, m_icons, frame.size());
    // The view works on the model by reference, so the model is made its child and lives as long
    // as the view does.
    model->setParent(view);
    auto *panel = new HUDPanel(view, HUDPanel::statusBar);
    panel->setWindowTitle(QStringLiteral("Capture History"));
    panel->setAcceptsFocus(true);
    panel->installEventFilter(this);
    connect(model, &CaptureHistoryModel::closeRequested, this, [this, panel] {
        // A request counts only while its strip is the current one, so an older strip cannot close
        // its successor.
        if (panel == m_panel)
            close(true);
    });
    // The library is captured by reference and must outlive the strip.
    connect(model, &CaptureHistoryModel::openLibraryRequested, this, [this, panel, &library] {
        if (panel == m_panel)
            close(true);
        library.showHistory();
    });
    connect(model, &CaptureHistoryModel::restoreRequested, this, [this](const LibraryItem &item) {
        if (m_restore)
            m_restore(item);
    });
    // The handler is stored in the panel, so it holds the model by a guarded pointer; with the
    // model gone, the key is reported as unused.
    QPointer<CaptureHistoryModel> keys(model);
    panel->onKeyDown = [keys, &platform = m_platform](QKeyEvent *event) {
        return keys && keys->handleKey(event->key(), event->modifiers(), unmodifiedCharacter(*event, platform));
    };

    const bool reduced = Motion::reduceMotion();
    // The strip starts transparent and 12 pixels above its place; with reduced motion it starts in
    // place and just fades in.
    panel->setGeometry(frame.translated(0, reduced ? 0 : -12));
    panel->setWindowOpacity(0);
    // Set before the panel is shown, because the event filter and the model's handlers compare
    // against m_panel.
    m_panel = panel;
    m_model = model;
    panel->showAndFocus();
    // A window manager may refuse the keyboard to a window that a global hot key opened, judging by
    // the user's last input in another client; it is asked as a pager asks, which it always grants.
    if (QWindow *window = panel->windowHandle())
        FloatingWindowHints::requestActivation(window);

    auto *arrive = new QParallelAnimationGroup(panel);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A spline easing curve must end at (1, 1); these control points make it start fast and settle
    // gently.
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
    auto *fade = new QPropertyAnimation(panel, "windowOpacity");
    fade->setDuration(reduced ? 120 : 220);
    fade->setEasingCurve(curve);
    // No start value is set, so each animation begins at the property's current value: the opacity
    // and geometry given above.
    fade->setEndValue(1.0);
    arrive->addAnimation(fade);
    auto *slide = new QPropertyAnimation(panel, "geometry");
    slide->setDuration(reduced ? 120 : 220);
    slide->setEasingCurve(curve);
    slide->setEndValue(frame);
    arrive->addAnimation(slide);
    arrive->start(QAbstractAnimation::DeleteWhenStopped);
}

void CaptureHistoryPanel::close(bool animated)
{
    QPointer<HUDPanel> panel = m_panel;
    if (!panel)
        return;
    // The strip is detached before it is hidden. Hiding deactivates the window, which would
    // otherwise come back through the event filter and ask to close again; with m_panel cleared,
    // any further call to close() returns at once.
    panel->removeEventFilter(this);
    if (m_model)
        m_model->disconnect(this);
    m_panel.clear();
    m_model.clear();
    panel->onKeyDown = nullptr;
    if (!animated || Motion::reduceMotion()) {
        panel->hide();
        // Deletion is deferred because closing can be started by a key press or signal from this
        // very strip, whose code is still running.
        panel->deleteLater();
        return;
    }
    auto *leave = new QParallelAnimationGroup(panel);
    auto *fade = new QPropertyAnimation(panel, "windowOpacity");
    fade->setDuration(140);
    fade->setEasingCurve(QEasingCurve::InQuad);
    fade->setEndValue(0.0);
    leave->addAnimation(fade);
    auto *rise = new QPropertyAnimation(panel, "geometry");
    rise->setDuration(140);
    rise->setEasingCurve(QEasingCurve::InQuad);
    // The strip leaves by rising 8 pixels from wherever it is now, even if it was still arriving.
    rise->setEndValue(panel->geometry().translated(0, -8));
    leave->addAnimation(rise);
    // The panel is both the context and a guarded capture, so nothing runs if it has been deleted
    // before the animation ends.
    connect(leave, &QAbstractAnimation::finished, panel, [panel] {
        if (panel) {
            panel->hide();
            panel->deleteLater();
        }
    });
    leave->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CaptureHistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate) {
        // A tile's context menu takes the activation for a while; the strip stays for it.
        if (!CaptureHistoryTile::menuOpen()) {
            QPointer<CaptureHistoryPanel> self(this);
            // The check waits for the next turn of the event loop, when the new activation has had
            // a chance to settle. If the strip is active again by then, or a tile's menu has
            // opened, it stays.
            QTimer::singleShot(0, this, [self] {
                if (self && self->m_panel && !self->m_panel->isActiveWindow() && !CaptureHistoryTile::menuOpen())
                    self->close(true);
            });
        }
    }
    // The event is only observed: the base class returns false, so the panel still receives it.
    return QObject::eventFilter(watched, event);
}
