/*
 * Carries a selection through steps that finish on later turns: `begin` stores the completion and
 * a new token, makes hidden windows and asks for stills, `presentWhenReady` waits for the windows'
 * memory, and `present` shows them. Callbacks from the views then lead to `finish`, which
 * confirmed, cancelled and replaced selections share. `m_stillsToken`, `m_completion` and
 * `m_windows` together tell a late step whether its selection is still the running one. Windows
 * pass from `m_prepared` to `m_windows` and from there to delayed deletion, so each list must be
 * emptied when its windows move on.
 */
#include "Framewright/Selection/OverlaySelectionController.h"

#include "Framewright/Design/BackingStoreWarmer.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Selection/SelectionRecordBar.h"
#include "Framewright/Selection/SelectionView.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "Framewright/Services/DisplayStills.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/Rects.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "Platform/Screens/ScreenList.h"

#include <QCoreApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// The pause between the windows closing and the requester hearing of the area, so that a capture that
// follows does not catch them.
constexpr int reportDelayMilliseconds = 60;

} // namespace

OverlaySelectionController::OverlaySelectionController(DisplayStills &stills, const PreferencesStore &preferences,
    CapturePlatform &platform, std::shared_ptr<const SelectionTipsPanels> tips, QObject *parent)
    : QObject(parent), m_stillSource(stills), m_preferences(preferences), m_platform(platform), m_tips(std::move(tips))
{ }

OverlaySelectionController::~OverlaySelectionController()
{
    // Prepared windows are held through QPointer, so one that is already gone is a null pointer
    // here, and deleting null does nothing.
    for (const Prepared &prepared : std::as_const(m_prepared))
        delete prepared.window.data();
    m_prepared.clear();
    for (SelectionWindow *window : std::as_const(m_windows)) {
        window->releaseKeyboardGrab();
        delete window;
    }
    m_windows.clear();
}

void OverlaySelectionController::select(SelectionMode mode, bool snap, std::function<QWidget *()> accessory,
    std::function<void(std::optional<CaptureRegion>)> completion)
{
    Request request;
    request.mode = mode;
    request.snap = snap;
    request.accessory = std::move(accessory);
    // The wrapper is stored even when the caller gave no completion: `m_completion` must be set
    // for `isSelecting` to hold and for the late steps to go on.
    begin(request, [completion = std::move(completion)](std::optional<CaptureRegion> region, RecordingFormat) {
        if (completion)
            completion(region);
    });
}

void OverlaySelectionController::selectRecording(const std::optional<CaptureRegion> &startingWith,
    SelectionRecordBar *bar, std::function<void(std::optional<RecordingChoice>)> completion)
{
    Request request;
    request.mode = SelectionMode::record;
    request.recordBar = bar;
    request.preselect = startingWith;
    // The completion can run from a timer after the controller is gone, so the controller is
    // reached through a QPointer; the bar's frame is then left out.
    QPointer<OverlaySelectionController> self(this);
    begin(request,
        [self, completion = std::move(completion)](std::optional<CaptureRegion> region, RecordingFormat format) {
            if (!completion)
                return;
            if (!region) {
                completion(std::nullopt);
                return;
            }
            completion(RecordingChoice { *region, format, self ? self->m_barFrame : std::nullopt });
        });
}

void OverlaySelectionController::begin(
    const Request &request, std::function<void(std::optional<CaptureRegion>, RecordingFormat)> completion)
{
    // The running selection is ended before any member is overwritten, since `finish` still needs
    // the old completion and the old record bar.
    if (isSelecting())
        finish(std::nullopt);
    m_completion = std::move(completion);
    m_recordBar = request.recordBar;
    // The format and bar frame are filled in by a view's `onFinish`. A selection ended through the
    // public `finish` reports these starting values.
    m_format = RecordingFormat::video;
    m_barFrame.reset();
    m_stills.clear();

    // Our windows cannot be left out of what the display shows, so every selection shows stills taken before
    // its windows map; only the freezing modes with the freeze setting on keep them as the capture.
    const bool freezing
        = SelectionModes::freezes(request.mode) && ScreenshotSettings(m_preferences.completeView()).freezeScreen;
    // Each selection gets its own token, and `finish` resets it to a null one. A step that was
    // started for an earlier selection finds a different token and drops out.
    const QUuid token = QUuid::createUuid();
    m_stillsToken = token;
    QList<quint32> displayIDs;
    for (const ScreenDescription &screen : ScreenList::current())
        displayIDs.append(screen.displayID);

    QPointer<OverlaySelectionController> self(this);
    auto take = [self, token, displayIDs, request, freezing] {
        // The hook may run `take` much later, when this selection has been cancelled or replaced;
        // no stills are requested then.
        if (!self || self->m_stillsToken != token)
            return;
        QFuture<QHash<quint32, QImage>> future = self->m_stillSource.stills(displayIDs);
        // The stills come from the grab thread; the application is the context, as this controller
        // may be gone by then.
        future.then(
            QCoreApplication::instance(), [self, token, request, freezing](const QHash<quint32, QImage> &stills) {
                // Windows already on screen also stop this step, so a second set of stills for the
                // same selection cannot present it twice.
                if (!self || self->m_stillsToken != token || !self->m_completion || !self->m_windows.isEmpty())
                    return;
                if (freezing)
                    self->m_stills = stills;
                self->presentWhenReady(request, stills, token);
            });
    };
    // The windows are made first (a few milliseconds), so that the mapping of their pages runs while
    // the stills are taken.
    prepareWindows(request);
    // With a hook installed, the stills are requested only once the hook runs `take`; the windows
    // stay hidden until then.
    if (m_beforeStill)
        m_beforeStill(take);
    else
        take();
}

// Replaces whatever was prepared before with one hidden window per current screen, and wires each
// view's callbacks back to this controller. It can run twice for one selection, when the screens
// change while the stills are taken.
void OverlaySelectionController::prepareWindows(const Request &request)
{
    discardPrepared();
    const QList<ScreenDescription> screens = ScreenList::current();
    // The mode must allow snapping at all; within such a mode either the request or the setting is
    // enough to turn it on.
    const bool snapsByDefault = SelectionModes::snaps(request.mode)
        && (request.snap || ScreenshotSettings(m_preferences.completeView()).snapToObjects);
    const bool multipleDisplays = screens.size() > 1;

    for (const ScreenDescription &screen : screens) {
        SelectionViewSetup setup;
        setup.mode = request.mode;
        setup.snapsByDefault = snapsByDefault;
        setup.multipleDisplays = multipleDisplays;
        // Called anew for each window, as a widget can have only one parent; preparing again after
        // a screen change asks for new widgets too.
        setup.accessory = request.accessory ? request.accessory() : nullptr;
        setup.recordBar = request.recordBar;
        setup.scale = screen.scale;
        setup.globalFrame = screen.frame;
        auto *view = new SelectionView(screen.geometry.size(), setup, m_preferences);
        auto *window = new SelectionWindow(screen.displayID, view, m_platform);

        // Views outlive their selection by some turns, as their windows are deleted later, and may
        // outlive the controller as well. The callbacks therefore hold both sides weakly and check
        // them on each call.
        QPointer<OverlaySelectionController> self(this);
        QPointer<SelectionWindow> guard(window);
        view->onFinish = [self, guard](const QRectF &rect, RecordingFormat format) {
            if (!self || !guard)
                return;
            self->m_format = format;
            // The frame has to be read before `finish`, which makes the view release the record
            // bar and hides the window.
            self->m_barFrame = guard->selectionView()->barScreenFrame();
            self->finish(rect, guard);
        };
        view->onCancel = [self] {
            if (self)
                self->finish(std::nullopt);
        };
        // Only one display can carry the area: starting to draw on one clears the others, except a
        // view whose shutter has already started.
        view->onBegin = [self, guard] {
            if (!self || !guard)
                return;
            self->closeTips();
            for (SelectionWindow *other : std::as_const(self->m_windows)) {
                if (other != guard && !other->selectionView()->shutterStarted())
                    other->selectionView()->clearSelection();
            }
        };
        view->onStillNeeded = [self, guard] {
            // A fresh grab would catch the overlay itself; the still taken before it mapped serves.
            if (!self || !guard)
                return;
            SelectionView *v = guard->selectionView();
            // A view that already has a snapshot keeps it, and one without a still has nothing to
            // fall back on.
            if (v->snapshot().isNull() && !v->frozen().isNull()) {
                v->setSnapshot(v->frozen());
                v->render();
                v->unpackSnapshot();
            }
        };
        view->onWantsFocus = [self, guard] {
            if (self && guard)
                self->giveFocus(guard);
        };
        view->onShowTips = [self, guard](int page, std::function<void()> start, std::function<void()> closed) {
            if (self && guard)
                self->showTips(guard, page, std::move(start), std::move(closed));
        };
        window->prepare(ScreenList::qtScreen(screen.displayID), screen.geometry);
        // The screen's description is kept beside the window, so that `preparedForScreens` can
        // later tell whether the window still fits.
        m_prepared.append({ screen, window });
    }
}

// Deletes through the event loop rather than at once, and skips windows that are already gone.
void OverlaySelectionController::discardPrepared()
{
    for (const Prepared &prepared : std::as_const(m_prepared)) {
        if (prepared.window)
            prepared.window->deleteLater();
    }
    m_prepared.clear();
}

// Waits for one window at a time and then starts over from the top. With two displays still
// mapping, the first call waits for the first window, the next call finds the second pending and
// waits for it, and the third presents. Starting over also checks the screens again after each
// wait.
void OverlaySelectionController::presentWhenReady(
    const Request &request, const QHash<quint32, QImage> &stills, const QUuid &token)
{
    if (!preparedForScreens())
        prepareWindows(request);
    for (const Prepared &prepared : std::as_const(m_prepared)) {
        // Painting into a backing store whose pages are still being mapped would hold the GUI thread
        // for as long as the mapping: the windows show once it is done.
        BackingStoreWarmer *warmer = BackingStoreWarmer::pending(prepared.window);
        if (!warmer)
            continue;
        QPointer<OverlaySelectionController> self(this);
        connect(
            warmer, &BackingStoreWarmer::warmed, this,
            [self, request, stills, token] {
                // The selection may have ended or been replaced during the wait, so the same
                // conditions are tested as when the stills arrived.
                if (self && self->m_stillsToken == token && self->m_completion && self->m_windows.isEmpty())
                    self->presentWhenReady(request, stills, token);
            },
            Qt::SingleShotConnection);
        return;
    }
    present(request, stills);
}

bool OverlaySelectionController::preparedForScreens() const
{
    // The screens can change while the stills are taken: windows made for others are made again.
    const QList<ScreenDescription> screens = ScreenList::current();
    // The sizes are compared first because this form of std::equal reads as many entries of the
    // second list as the first one has. Screens are compared pairwise, so a changed order also
    // counts as a mismatch.
    return m_prepared.size() == screens.size()
        && std::equal(screens.begin(), screens.end(), m_prepared.begin(),
            [](const ScreenDescription &screen, const Prepared &prepared) {
                return prepared.window && prepared.screen.displayID == screen.displayID
                    && prepared.screen.geometry == screen.geometry && prepared.screen.scale == screen.scale
                    && prepared.screen.frame == screen.frame;
            });
}

// Expects windows that match the current screens and have finished warming, which
// `presentWhenReady` sees to. A display without a still is shown all the same, with neither a
// frozen image nor a snapshot set.
void OverlaySelectionController::present(const Request &request, const QHash<quint32, QImage> &stills)
{
    const QPoint pointer = QCursor::pos();
    QList<SelectionWindow *> windows;
    for (const Prepared &prepared : std::as_const(m_prepared)) {
        SelectionWindow *window = prepared.window;
        SelectionView *view = window->selectionView();
        const QImage still = stills.value(prepared.screen.displayID);
        if (!still.isNull()) {
            view->setFrozen(still);
            view->setSnapshot(still);
        }
        window->present(ScreenList::qtScreen(prepared.screen.displayID), prepared.screen.geometry);
        view->render();
        view->unpackSnapshot();
        windows.append(window);
    }
    // The windows now belong to `m_windows`. The list is cleared without deleting them, and a
    // later `discardPrepared` must not find them here.
    m_prepared.clear();
    m_windows = windows;

    SelectionWindow *focused = nullptr;
    // The keyboard goes to the window under the pointer, or to the first one when the pointer is
    // in none of them.
    for (SelectionWindow *window : std::as_const(m_windows)) {
        if (Rects::contains(QRectF(window->geometry()), QPointF(pointer))) {
            focused = window;
            break;
        }
    }
    if (!focused && !m_windows.isEmpty())
        focused = m_windows.first();
    if (focused)
        giveFocus(focused);

    // The area is set only on the display it was chosen on; if that display is not connected, the
    // overlay opens without an area.
    if (request.preselect) {
        const CaptureRegion &region = *request.preselect;
        for (SelectionWindow *window : std::as_const(m_windows)) {
            SelectionView *view = window->selectionView();
            if (window->displayID() != region.displayID || view->shutterStarted())
                continue;
            // The reverse of the flip in `regionOf`: regions count y from the top, views from the
            // bottom.
            view->setArea(Rects::flippedY(region.rect, view->height()));
        }
    }
    Q_EMIT presented();
}

SelectionWindow *OverlaySelectionController::focusWindow() const
{
    return m_focusWindow;
}

// Asking again for the window that already has the focus does nothing, so the keyboard is not
// released and grabbed anew.
void OverlaySelectionController::giveFocus(SelectionWindow *window)
{
    if (!window || m_focusWindow == window)
        return;
    // Keyboard grabs belong to the client: the old grab is let go before the new one is taken.
    if (m_focusWindow)
        m_focusWindow->releaseKeyboardGrab();
    m_focusWindow = window;
    window->takeKeyboard();
}

// Turns a view's rectangle into a region local to its display: flipped to a top-left origin, then
// clamped against a display rectangle that starts at (0, 0), with the minimum selection size.
// `finish` and `currentRegion` both go through here, so they agree on the result.
CaptureRegion OverlaySelectionController::regionOf(const QRectF &viewRect, const SelectionWindow &window)
{
    const qreal width = window.selectionView()->width();
    const qreal height = window.selectionView()->height();
    const QRectF local = Rects::flippedY(viewRect, height);
    const DisplayGeometry display(window.displayID(), QRectF(0, 0, width, height), window.selectionView()->scale());
    return CaptureRegion(window.displayID(),
        FramewrightGeometry::clampedLocalRect(local, display, FramewrightGeometry::minimumSelectionSize));
}

std::optional<CaptureRegion> OverlaySelectionController::currentRegion() const
{
    // The focused window first: it is the screen the person works on.
    QList<SelectionWindow *> windows = m_windows;
    if (SelectionWindow *focused = focusWindow()) {
        windows.removeAll(focused);
        windows.prepend(focused);
    }
    // The first window with a non-empty rectangle decides; the remaining ones are not looked at.
    for (const SelectionWindow *window : std::as_const(windows)) {
        const QRectF drawn = window->selectionView()->currentRect();
        if (!drawn.isEmpty())
            return regionOf(drawn, *window);
    }
    return std::nullopt;
}

// Cuts the frozen piece before handing over to the other `finish`, because that one clears
// `m_stills`.
void OverlaySelectionController::finish(const QRectF &viewRect, SelectionWindow *window)
{
    const qreal width = window->selectionView()->width();
    const CaptureRegion region = regionOf(viewRect, *window);
    const QRectF clamped = region.rect;
    const QImage still = m_stills.value(window->displayID());
    if (!still.isNull()) {
        // Stills are in pixels and regions in points. A still 3840 wide on a view 1920 wide gives
        // s = 2, so an area at (100, 50) of 300 × 200 points becomes a crop at (200, 100) of 600 ×
        // 400 pixels.
        const qreal s = still.width() / width;
        const QRect crop
            = Rects::integral(QRectF(clamped.x() * s, clamped.y() * s, clamped.width() * s, clamped.height() * s))
                  .toRect();
        // QImage::copy would fill the parts outside the image with blank pixels, so a crop that is
        // not fully inside the still gives no frozen result.
        if (!crop.isEmpty() && still.rect().contains(crop))
            m_frozenResult = FrozenResult { region, still.copy(crop) };
        else
            m_frozenResult.reset();
    }
    finish(region);
}

// The common end of a selection, also called when none is running; there is then no completion to
// report to. The completion is moved out first, so code reached during the teardown no longer
// finds it and it cannot run twice.
void OverlaySelectionController::finish(const std::optional<CaptureRegion> &region)
{
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    // Copied because the report runs later, when a new selection may already have reset the
    // member.
    const RecordingFormat format = m_format;
    // The wait counts from the moment the area is chosen, so the overlay's last paint and its going
    // (a 4K repaint) run within it rather than before it. Runs even when the controller is gone by
    // then: the requester is owed an answer.
    if (completion && region)
        QTimer::singleShot(reportDelayMilliseconds, [completion, region, format] { completion(region, format); });
    m_stills.clear();
    m_stillsToken = QUuid();
    discardPrepared();
    closeTips();
    if (m_focusWindow)
        m_focusWindow->releaseKeyboardGrab();
    m_focusWindow = nullptr;
    QList<QPointer<SelectionWindow>> closing;
    for (SelectionWindow *window : std::as_const(m_windows)) {
        // Only a confirmed area asks for this last paint; a cancelled selection is hidden as it
        // stands.
        if (region)
            window->selectionView()->showStillOnly();
        window->selectionView()->releaseRecordBar();
        window->releaseKeyboardGrab();
        window->hide();
        // Held weakly, as a window could be deleted by other means before its turn comes.
        closing.append(window);
    }
    m_windows.clear();
    // Taken down on later turns: the release that ends the selection, its last paint and the windows'
    // going together kept the GUI thread from its events for longer than a frame.
    deleteOnLaterTurns(std::move(closing));
    // The member is cleared before the bar is told, so a call back into `finish` does not tell it
    // again.
    if (SelectionRecordBar *bar = std::exchange(m_recordBar, nullptr))
        bar->overlayClosed();
    // A cancellation is reported last, with the windows hidden and the state cleared, so the
    // requester can start a new selection from within its completion.
    if (completion && !region)
        completion(std::nullopt, format);
}

// The result is given up on the first call even if the region does not match, so a stale image
// cannot be handed out later.
std::optional<QImage> OverlaySelectionController::takeFrozenCapture(const CaptureRegion &region)
{
    std::optional<FrozenResult> result = std::move(m_frozenResult);
    m_frozenResult.reset();
    if (result && result->region == region)
        return result->image;
    return std::nullopt;
}

void OverlaySelectionController::closeTips()
{
    // Dropped before the panel closes, so that closing it from here does not run the view's
    // callback; that is kept for a panel closed by other means.
    m_tipsClosed = nullptr;
    if (m_tipsPanel) {
        m_tipsPanel->close();
        m_tipsPanel->deleteLater();
    }
    m_tipsPanel = nullptr;
}

void OverlaySelectionController::showTips(
    SelectionWindow *window, int page, std::function<void()> start, std::function<void()> closed)
{
    // A panel that is already open is only brought to the front again: the new page and callbacks
    // are not used.
    if (!m_tipsPanel) {
        if (!m_tips)
            return;
        m_tipsClosed = std::move(closed);
        QPointer<OverlaySelectionController> self(this);
        m_tipsPanel = m_tips->open(page, std::move(start), [self] {
            if (self && self->m_tipsClosed)
                self->m_tipsClosed();
        });
        if (!m_tipsPanel)
            return;
        // The panel needs its final size before it can be centred on the window's screen.
        m_tipsPanel->adjustSize();
        const QRect screen = window->geometry();
        const QSize size = m_tipsPanel->size();
        m_tipsPanel->move(screen.center().x() - size.width() / 2, screen.center().y() - size.height() / 2);
    }
    // The tips window takes the keyboard while it is in front.
    if (m_focusWindow)
        m_focusWindow->releaseKeyboardGrab();
    // Cleared as well as released, or `giveFocus` would take the same window for focused and
    // return without grabbing the keyboard again.
    m_focusWindow = nullptr;
    m_tipsPanel->show();
    m_tipsPanel->raise();
    m_tipsPanel->activateWindow();
}
