#include "Framewright/Scrolling/ScrollingCapture.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/RecordingHUD/RegionOutline.h"
#include "Framewright/Scrolling/ScrollingGeometry.h"
#include "Framewright/Scrolling/ScrollingHUD.h"
#include "Framewright/Scrolling/ScrollingHUDModel.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QtConcurrent>

namespace {

// The frames a session holds at once: the last one stitched, the one being stitched, the one taken
// ahead and the one just grabbed.
constexpr int framesHeldAtOnce = 4;

constexpr qint64 minimumOverlapRows = 8;
constexpr qint64 maximumOutputPixels = 80'000'000;
constexpr qint64 previewWidth = 124;
constexpr int autoScrollStepLimit = 500;
constexpr int firstFrameTries = 10;

const QString scrollSlowly = QStringLiteral("Scroll slowly. New content is added as it appears.");
const QString autoScrollOn = QStringLiteral("Auto Scroll is on. New content is added as it appears.");
const QString lostOverlap = QStringLiteral("Lost the overlap.");

// Hands a finished session's pixels back to the system on a worker: a tall image's worth of memory
// takes longer than a frame to free.
void releaseOnWorker(QThreadPool &pool, ScrollCaptureSession session)
{
    pool.start([session = std::move(session)]() mutable { session = ScrollingCapture::freshSession(); });
}

} // namespace

ScrollCaptureSession ScrollingCapture::freshSession()
{
    return ScrollCaptureSession(ScrollMatcher(minimumOverlapRows, maximumOutputPixels), previewWidth);
}

ScrollingCapture::ScrollingCapture(
    ScrollingGrabs &grabs, ScrollingScreens &screens, ScrollingInput &input, Options options, QObject *parent)
    : QObject(parent)
    , m_grabs(grabs)
    , m_screens(screens)
    , m_input(input)
    , m_options(options)
    , m_capture(freshSession())
    , m_workCancel(std::make_shared<std::atomic_bool>(false))
{
    // One stitch or composition and one preview at a time.
    m_pool.setMaxThreadCount(2);
    m_loopTimer.setSingleShot(true);
    m_loopTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_loopTimer, &QTimer::timeout, this, [this] {
        if (auto wake = std::exchange(m_loopWake, nullptr))
            wake();
    });
    m_previewTimer.setSingleShot(true);
}

ScrollingCapture::~ScrollingCapture()
{
    m_workCancel->store(true);
    m_pool.clear();
    m_pool.waitForDone();
    m_outline.reset();
    delete m_panel.data();
    bringBackPanelsSetAside();
}

bool ScrollingCapture::startSession(const CaptureRegion &region)
{
    if (m_isActive)
        return false;
    ++m_sessionID;
    m_isActive = true;
    m_isFinishing = false;
    m_isPaused = false;
    m_isAutoScrolling = false;
    m_region = region;
    m_capture = freshSession();
    m_exportLastGoodOnly = false;
    m_autoScrollAccessBlocked = false;
    m_minOffset = 0;
    m_lastFrameHeight = 0;
    m_pixelsPerNotch.reset();
    m_firstFrameTries = 0;
    m_firstFrameCandidate = QImage();
    m_sinceLastPreview.invalidate();
    wantFrameBuffers(true);
    if (const std::optional<QRectF> area = m_screens.area(region))
        setAsidePanelsOver(*area);
    showPanel();
    return true;
}

void ScrollingCapture::setAsidePanelsOver(const QRectF &area)
{
    // Our other floating panels over the region (the quick-access cards, say) stay off the screen
    // for the whole session. The capture would hide them for every grab otherwise: they would
    // flicker at each step, and each grab would wait for the screen to settle without them.
    for (HUDPanel *panel : HUDPanel::livePanels()) {
        if (panel == m_panel || !panel->isVisible() || !QRectF(panel->frameGeometry()).intersects(area))
            continue;
        panel->conceal();
        m_setAside.append(panel);
    }
}

void ScrollingCapture::bringBackPanelsSetAside()
{
    // Each comes back as its owner now wants it: one put away meanwhile stays away.
    for (const QPointer<HUDPanel> &panel : std::exchange(m_setAside, {})) {
        if (panel)
            panel->reveal();
    }
}

void ScrollingCapture::wantFrameBuffers(bool wanted)
{
    m_buffersWanted = wanted;
    Q_EMIT frameBuffersWanted(wanted ? framesHeldAtOnce : 1);
}

void ScrollingCapture::prepare()
{
    if (m_isActive)
        return;
    wantFrameBuffers(true);
    Q_EMIT spareFrameBufferWanted();
}

void ScrollingCapture::unprepare()
{
    if (!m_isActive)
        wantFrameBuffers(false);
}

QFuture<CaptureResult<QImage>> ScrollingCapture::grab() const
{
    return m_grabs.capture(*m_region, excludedWindowIDs());
}

void ScrollingCapture::beginCaptureLoop()
{
    if (m_loopRunning || !m_isActive || m_isFinishing)
        return;
    m_loopRunning = true;
    m_loopCancelled = false;
    const quint64 id = m_sessionID;
    QTimer::singleShot(0, this, [this, id] { loopTurn(id); });
}

void ScrollingCapture::endLoop(quint64 id)
{
    if (m_sessionID != id)
        return;
    m_loopRunning = false;
    m_loopWake = nullptr;
    m_loopTimer.stop();
    if (auto after = std::exchange(m_afterLoop, nullptr))
        after();
}

void ScrollingCapture::waitThen(int ms, quint64 id, std::function<void()> next)
{
    // A cancelled wait ends the loop (see doneAction).
    m_loopWake = [this, id, next = std::move(next)] {
        if (m_loopCancelled)
            endLoop(id);
        else
            next();
    };
    m_loopTimer.start(ms);
}

void ScrollingCapture::loopTurn(quint64 id)
{
    if (!current(id) || m_isFinishing || m_loopCancelled || m_isPaused) {
        endLoop(id);
        return;
    }
    if (!(m_isAutoScrolling && m_capture.hasFrames())) {
        collectFrame(id, 0, true, [this, id](bool) { afterCollection(id); });
        return;
    }
    // The frame taken ahead shows the page before the step.
    discardPendingFrame([this, id] {
        if (!current(id) || m_isFinishing || m_loopCancelled) {
            endLoop(id);
            return;
        }
        const std::optional<QString> refused = postAutoScroll();
        if (!refused) {
            waitThen(m_options.settleMs, id, [this, id] {
                if (!current(id) || m_isFinishing) {
                    endLoop(id);
                    return;
                }
                collectFrame(id, m_lastNotches, false, [this, id](bool) { afterCollection(id); });
            });
            return;
        }
        // A stitch still running reports first, so that the reason Auto Scroll stopped stays on show.
        afterStitching([this, id, reason = *refused] {
            if (current(id) && !reason.isEmpty())
                updateStatus(reason);
            stopAutoScrolling();
            if (!current(id) || m_isFinishing || m_loopCancelled || m_isPaused) {
                endLoop(id);
                return;
            }
            collectFrame(id, 0, true, [this, id](bool) { afterCollection(id); });
        });
    });
}

void ScrollingCapture::afterCollection(quint64 id)
{
    if (!current(id) || m_isFinishing) {
        endLoop(id);
        return;
    }
    if (m_lastFrameMoved) {
        if (m_loopCancelled || m_isPaused) {
            endLoop(id);
            return;
        }
        // Back to back while the page moves; through the event loop, so that nothing nests.
        waitThen(0, id, [this, id] { loopTurn(id); });
        return;
    }
    waitThen(m_options.idleMs, id, [this, id] { loopTurn(id); });
}

void ScrollingCapture::collectFrame(quint64 id, int stepNotches, bool prefetch, Continue done)
{
    if (!current(id) || !m_region) {
        done(false);
        return;
    }
    m_lastFrameMoved = false;
    QFuture<CaptureResult<QImage>> frame;
    if (m_pendingFrame) {
        frame = *m_pendingFrame;
        m_pendingFrame.reset();
    } else {
        frame = grab();
    }
    QPointer<ScrollingCapture> self(this);
    whenReady(frame, this, [self, id, stepNotches, prefetch, done](const CaptureResult<QImage> &result) {
        if (self)
            self->frameCaptured(id, stepNotches, prefetch, result, done);
    });
}

void ScrollingCapture::afterStitching(std::function<void()> next)
{
    if (!m_stitching) {
        next();
        return;
    }
    m_afterStitch.push_back(std::move(next));
}

bool ScrollingCapture::mayStepAhead(quint64 id, int stepNotches) const
{
    // Once a notch's worth is known, the next wheel step does not wait for this frame's stitch:
    // the page settles while the stitch runs, and the frame after the step is stitched only once
    // this one has been. A stitch that fails or finds the end stops Auto Scroll as before; the
    // step already taken meanwhile is one more step the page shows.
    return stepNotches > 0 && current(id) && m_isAutoScrolling && m_pixelsPerNotch && m_lastFrameHeight > 0
        && !m_isFinishing && !m_loopCancelled && !m_isPaused && m_loopRunning;
}

void ScrollingCapture::frameCaptured(
    quint64 id, int stepNotches, bool prefetch, const CaptureResult<QImage> &result, Continue done)
{
    if (!current(id)) {
        done(false);
        return;
    }
    if (!result.ok()) {
        // A failure report waits for the stitch before it, which may itself report.
        afterStitching([this, id, error = result.error(), done] {
            if (!current(id)) {
                done(false);
                return;
            }
            captureFailed(error);
            done(false);
        });
        return;
    }
    if (m_stitching) {
        // Frames are stitched in the order they were grabbed, each onto the session of the one before.
        afterStitching([this, id, stepNotches, prefetch, result, done] {
            frameCaptured(id, stepNotches, prefetch, result, done);
        });
        return;
    }
    // The first frame waits for the screen to settle: the selection overlay has just gone, and the
    // windows under it may still be repainting. Two equal grabs in a row (or enough tries) will do.
    // Two whole frames take milliseconds to compare, so a worker compares them.
    if (!m_capture.hasFrames() && m_firstFrameTries < firstFrameTries) {
        ++m_firstFrameTries;
        const QImage candidate = std::exchange(m_firstFrameCandidate, result.value());
        QPointer<ScrollingCapture> self(this);
        const QFuture<bool> same
            = QtConcurrent::run(&m_pool, [candidate, frame = result.value()] { return frame == candidate; });
        whenReady(same, this, [self, id, stepNotches, prefetch, frame = result.value(), done](bool settled) {
            if (!self)
                return;
            if (!self->current(id) || !settled) {
                done(false);
                return;
            }
            self->stitchFrame(id, stepNotches, prefetch, frame, done);
        });
        return;
    }
    stitchFrame(id, stepNotches, prefetch, result.value(), done);
}

void ScrollingCapture::stitchFrame(quint64 id, int stepNotches, bool prefetch, const QImage &image, Continue done)
{
    m_firstFrameCandidate = QImage();
    // The next frame is grabbed while this one is stitched.
    if (prefetch && !m_isAutoScrolling && !m_isFinishing && !m_loopCancelled)
        m_pendingFrame = grab();
    const std::shared_ptr<std::atomic_bool> cancel = m_workCancel;
    QFuture<Stitched> stitch = QtConcurrent::run(&m_pool, [copy = m_capture, image, cancel]() mutable {
        Stitched out;
        try {
            const ScrollCancellation cancellation([cancel] { return cancel->load(); });
            cancellation.check();
            out.changed = copy.ingest(image, cancellation);
            out.session = std::move(copy);
        } catch (const ScrollMatcherException &error) {
            out.error = error.error();
        } catch (const ScrollCancelled &) {
            out.cancelled = true;
        }
        return out;
    });
    m_stitching = true;
    const bool stepAhead = mayStepAhead(id, stepNotches);
    QPointer<ScrollingCapture> self(this);
    const qint64 frameHeight = image.height();
    const Continue afterStitch = stepAhead ? Continue([](bool) {}) : done;
    whenReady(stitch, this, [self, id, stepNotches, frameHeight, afterStitch](const Stitched &out) {
        if (!self || !self->current(id))
            return;
        self->m_stitching = false;
        self->stitched(id, stepNotches, frameHeight, out, afterStitch);
        for (std::function<void()> &next : std::exchange(self->m_afterStitch, {}))
            next();
    });
    if (stepAhead)
        waitThen(0, id, [this, id] { loopTurn(id); });
}

void ScrollingCapture::stitched(quint64 id, int stepNotches, qint64 frameHeight, const Stitched &result, Continue done)
{
    if (result.cancelled || !current(id)) {
        done(false);
        return;
    }
    if (result.error) {
        stopAutoScrolling();
        if (*result.error == ScrollMatcherError::imageTooLarge) {
            m_isPaused = true;
            updateStatus(
                QStringLiteral("Capture reached its image size limit. Click Done to save the captured content."));
        } else {
            m_lastFrameMoved = true;
            m_model->setShowsRetry(true);
            updateStatus(
                QStringLiteral("Scroll back slowly until the last view lines up, or keep what you have."), lostOverlap);
        }
        updateButtons();
        done(false);
        return;
    }
    const ScrollCaptureSession &next = *result.session;
    const bool offsetChanged = !m_capture.hasFrames() || next.viewportOffset() != m_capture.viewportOffset();
    const bool moved = next.height() != m_capture.height() || offsetChanged || result.changed;
    m_lastFrameMoved = moved;
    const bool hadHeadline = m_model->headline().has_value();
    const qint64 offsetBeforeStep = m_capture.viewportOffset();
    m_capture = next;
    m_exportLastGoodOnly = false;
    m_minOffset = std::min(m_minOffset, m_capture.viewportOffset());
    m_lastFrameHeight = frameHeight;
    m_model->setShowsRetry(false);
    m_model->setPixelWidth(m_capture.width());
    m_model->setPixelHeight(m_capture.height());
    if (moved)
        requestPreview();
    if (m_isAutoScrolling) {
        if (stepNotches > 0) {
            // What one notch moved the page teaches the size of the next step; the largest shift seen
            // counts, since a step that reaches the end of the page moves less.
            const qint64 shift = m_capture.viewportOffset() - offsetBeforeStep;
            if (shift > 0) {
                const qreal perNotch = qreal(shift) / qreal(stepNotches);
                m_pixelsPerNotch = std::max(m_pixelsPerNotch.value_or(0), perNotch);
            }
        }
        if (stepNotches > 0 && m_autoProgress && m_autoProgress->observe(m_capture.viewportOffset())) {
            stopAutoScrolling();
            updateStatus(QStringLiteral("No more movement detected. Click Done, or continue scrolling manually."));
        } else {
            updateStatus(autoScrollOn);
        }
    } else if (hadHeadline || offsetChanged) {
        updateStatus(scrollSlowly);
    }
    updateButtons();
    done(true);
}

void ScrollingCapture::captureFailed(const CaptureError &error)
{
    stopAutoScrolling();
    m_isPaused = true;
    m_model->setShowsRetry(true);
    if (error.isAccessDenial()) {
        // The session offers no screen at all; there is no settings page that would change that.
        m_model->setScreenRecordingOff(true);
        updateStatus(QStringLiteral("Screen Recording is off for Lumatrope. Sign in to an X11 session, then quit and "
                                    "reopen Lumatrope."));
    } else {
        updateStatus(error.description() + QStringLiteral(" Retry when the selected display is available."),
            QStringLiteral("Capture paused."));
    }
    updateButtons();
}

void ScrollingCapture::discardPendingFrame(std::function<void()> next)
{
    if (!m_pendingFrame) {
        next();
        return;
    }
    // A grab cannot be called back; its end is awaited so that at most one is in flight.
    QFuture<CaptureResult<QImage>> pending = *m_pendingFrame;
    m_pendingFrame.reset();
    QPointer<ScrollingCapture> self(this);
    whenReady(pending, this, [self, next](const CaptureResult<QImage> &) {
        if (self)
            next();
    });
}

void ScrollingCapture::doneAction()
{
    if (!m_isActive || m_isFinishing || !m_capture.hasFrames())
        return;
    m_autoScrollAccessBlocked = false;
    m_isFinishing = true;
    m_isAutoScrolling = false;
    m_model->setAutoScrolling(false);
    m_autoProgress.reset();
    updateButtons();
    const quint64 id = m_sessionID;
    if (!m_loopRunning) {
        doneAfterLoop(id);
        return;
    }
    // The loop ends at its next check; a stitch it awaits is applied first.
    m_loopCancelled = true;
    m_afterLoop = [this, id] { doneAfterLoop(id); };
    if (m_loopTimer.isActive()) {
        m_loopTimer.stop();
        m_loopWake = nullptr;
        endLoop(id);
    }
}

void ScrollingCapture::doneAfterLoop(quint64 id)
{
    if (!current(id))
        return;
    discardPendingFrame([this, id] { afterStitching([this, id] { finishAfterStitch(id); }); });
}

void ScrollingCapture::finishAfterStitch(quint64 id)
{
    if (!current(id))
        return;
    if (m_isPaused || m_exportLastGoodOnly) {
        exportImage(id);
        return;
    }
    collectFrame(id, 0, false, [this, id](bool ok) {
        if (!current(id))
            return;
        if (ok) {
            exportImage(id);
            return;
        }
        m_exportLastGoodOnly = true;
        m_isFinishing = false;
        m_model->setShowsRetry(true);
        updateStatus(QStringLiteral("The last view did not line up. Click Done again to keep what you have, "
                                    "or scroll back slowly."),
            lostOverlap);
        updateButtons();
        beginCaptureLoop();
    });
}

void ScrollingCapture::exportImage(quint64 id)
{
    updateStatus(QStringLiteral("Preparing the captured image…"));
    const std::shared_ptr<std::atomic_bool> cancel = m_workCancel;
    struct Composed
    {
        QImage image;
        std::optional<QString> error;
    };
    QFuture<Composed> composed = QtConcurrent::run(&m_pool, [copy = m_capture, cancel] {
        Composed out;
        try {
            out.image = copy.image(ScrollCancellation([cancel] { return cancel->load(); }));
        } catch (const ScrollMatcherException &error) {
            out.error = error.localizedDescription();
        } catch (const ScrollCancelled &) {
            out.error = QString();
        }
        return out;
    });
    QPointer<ScrollingCapture> self(this);
    whenReady(composed, this, [self, id](const Composed &out) {
        if (!self || !self->current(id))
            return;
        if (!out.error) {
            auto completion = std::move(self->m_completion);
            self->cleanup();
            // The delivery starts on a later turn of the event loop: closing the panel and the
            // outline and starting the delivery together keep the GUI thread from its frames for
            // longer than either alone.
            if (completion)
                onLaterTurn(
                    self.data(), [completion = std::move(completion), image = out.image] { completion(image); });
            return;
        }
        self->m_isFinishing = false;
        self->updateStatus(
            *out.error + QStringLiteral(" Click Done to try again, or Cancel."), QStringLiteral("Could not export."));
        self->updateButtons();
    });
}

void ScrollingCapture::retryAction()
{
    if (!m_isActive || m_isFinishing)
        return;
    m_isPaused = false;
    m_model->setShowsRetry(false);
    m_model->setShowsSettings(false);
    m_model->setScreenRecordingOff(false);
    updateStatus(QStringLiteral("Retrying capture…"));
    updateButtons();
    beginCaptureLoop();
}

void ScrollingCapture::cleanup()
{
    ++m_sessionID;
    const bool wasActive = m_isActive;
    m_isActive = false;
    m_workCancel->store(true);
    m_workCancel = std::make_shared<std::atomic_bool>(false);
    m_loopRunning = false;
    m_loopCancelled = false;
    m_loopWake = nullptr;
    m_afterLoop = nullptr;
    m_loopTimer.stop();
    m_pendingFrame.reset();
    m_stitching = false;
    m_afterStitch.clear();
    m_previewTimer.stop();
    m_previewTimer.disconnect(this);
    m_previewRunning = false;
    m_previewDue = false;
    if (m_model)
        m_model->disconnect(this);
    if (m_panel) {
        m_panel->onEscape = nullptr;
        m_panel->onKeyDown = nullptr;
        m_panel->hide();
        // Destroyed later: taking its window and backing store down waits on the server, which is
        // busy just then with what follows the session (the record, its card).
        deleteOnLaterTurns(QList<QPointer<HUDPanel>> { m_panel }, afterWorkDelayMs);
    }
    m_panel = nullptr;
    m_panelOrigin.reset();
    m_outline.reset();
    bringBackPanelsSetAside();
    m_model = nullptr;
    releaseOnWorker(m_pool, std::exchange(m_capture, freshSession()));
    m_firstFrameCandidate = QImage();
    m_region.reset();
    m_completion = nullptr;
    if (wasActive) {
        // The buffers go once what follows the session (the record, its card) is under way: the X
        // server takes milliseconds over each one it lets go, and the delivery waits on it meanwhile.
        m_buffersWanted = false;
        QTimer::singleShot(afterWorkDelayMs, this, [this] {
            if (!m_buffersWanted)
                wantFrameBuffers(false);
        });
        Q_EMIT ended();
    }
}

// Automatic scrolling.

void ScrollingCapture::autoScrollAction()
{
    if (!m_isActive || m_isFinishing || m_isPaused || !m_capture.hasFrames())
        return;
    if (m_isAutoScrolling) {
        stopAutoScrolling();
        updateStatus(QStringLiteral("Auto Scroll paused. Continue manually, or click Done."));
        return;
    }
    if (!m_input.canPostInput()) {
        m_autoScrollAccessBlocked = true;
        updateStatus(QString());
        Q_EMIT accessibilityWindowWanted();
        return;
    }
    m_autoScrollAccessBlocked = false;
    m_isAutoScrolling = true;
    m_model->setAutoScrolling(true);
    m_autoSteps = 0;
    m_autoProgress = AutoScrollProgress(m_capture.viewportOffset(), 2, 3);
}

void ScrollingCapture::stopAutoScrolling()
{
    m_isAutoScrolling = false;
    if (m_model)
        m_model->setAutoScrolling(false);
    m_autoProgress.reset();
}

std::optional<QString> ScrollingCapture::postAutoScroll()
{
    const bool displayThere = m_region && m_screens.area(*m_region);
    if (!displayThere || !m_input.canPostInput())
        return QStringLiteral("Auto Scroll stopped. Check the selected display and Accessibility access.");
    if (m_autoSteps >= autoScrollStepLimit)
        return QStringLiteral(
            "Auto Scroll stopped after 500 steps. Continue manually, restart Auto Scroll, or click Done.");
    const int notches = ScrollingGeometry::wheelNotches(m_lastFrameHeight, m_pixelsPerNotch);
    if (!m_input.scrollDown(*m_region, notches))
        return QString();
    m_lastNotches = notches;
    ++m_autoSteps;
    return std::nullopt;
}

// Texts and buttons.

void ScrollingCapture::updateStatus(const QString &status, const std::optional<QString> &headline)
{
    if (!m_model)
        return;
    const auto canPost = [this] { return m_input.canPostInput(); };
    if (m_autoScrollAccessBlocked && !m_isPaused && !canPost()) {
        m_model->setHeadline(std::nullopt);
        m_model->setStatus(QStringLiteral("Auto Scroll needs Accessibility access. Manual scrolling still works."));
        return;
    }
    m_model->setHeadline(headline);
    m_model->setStatus(status);
}

void ScrollingCapture::updateButtons()
{
    if (!m_model)
        return;
    m_model->setCanFinish(m_isActive && !m_isFinishing && m_capture.hasFrames());
    m_model->setCanAutoScroll(m_isActive && !m_isFinishing && !m_isPaused && m_capture.hasFrames());
}

// The panel, the outline and the preview.

void ScrollingCapture::showPanel()
{
    m_model = new ScrollingHUDModel(this);
    connect(m_model, &ScrollingHUDModel::cancelRequested, this, &ScrollingCapture::cleanup);
    connect(m_model, &ScrollingHUDModel::doneRequested, this, &ScrollingCapture::doneAction);
    connect(m_model, &ScrollingHUDModel::retryRequested, this, &ScrollingCapture::retryAction);
    connect(m_model, &ScrollingHUDModel::toggleAutoScrollRequested, this, &ScrollingCapture::autoScrollAction);
    // The model lives exactly as long as its session.
    connect(this, &ScrollingCapture::ended, m_model, &QObject::deleteLater);
    if (!m_options.showWindows)
        return;
    auto *hud = new ScrollingHUD(m_model);
    auto *panel = new HUDPanel(hud, HUDPanel::floating);
    panel->setObjectName(QStringLiteral("ScrollingPanel"));
    panel->setWindowTitle(QStringLiteral("Lumatrope Scrolling Capture"));
    panel->setAcceptsFocus(true);
    QPointer<ScrollingCapture> self(this);
    panel->onEscape = [self] {
        if (self)
            self->cleanup();
    };
    panel->onKeyDown = [self](QKeyEvent *event) {
        if (!self || !self->m_model || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
            return false;
        if (self->m_model->canFinish())
            self->doneAction();
        return true;
    };
    m_panel = panel;
    positionPanel();
    // The panel's window shows once the X server has caught up with the selection's going away, and
    // the outline on the turn after: building the panel, mapping its window and the selection's going
    // away together would keep the GUI thread from its events for longer than a frame, and so would
    // mapping a window while the server repaints what the selection uncovered.
    m_screens.whenCaughtUp(this, [this, id = m_sessionID] {
        if (current(id) && m_panel)
            m_panel->showAndFocus();
    });
    const std::optional<QRectF> area = m_screens.area(*m_region);
    if (area) {
        onLaterTurn(this, [this, id = m_sessionID, outline = area->toAlignedRect()] {
            if (current(id))
                m_outline = std::make_unique<RegionOutline>(outline, Qt::white);
        });
    }
    connect(m_model, &ScrollingHUDModel::changed, this, [this] {
        if (m_refitQueued)
            return;
        m_refitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refitQueued = false;
            refitPanel();
        });
    });
}

void ScrollingCapture::positionPanel()
{
    if (!m_panel)
        return;
    const QSize size = m_panel->fittingSize();
    const std::optional<QRectF> area = m_region ? m_screens.area(*m_region) : std::nullopt;
    const std::optional<QRectF> visible = m_region ? m_screens.visibleFrame(*m_region) : std::nullopt;
    if (!area || !visible) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect frame = screen ? screen->availableGeometry() : QRect(0, 0, size.width(), size.height());
        m_panel->setGeometry(QRect(frame.center() - QPoint(size.width() / 2, size.height() / 2), size));
        return;
    }
    const QList<QRectF> others = m_screens.otherScreens(*m_region);
    const QRectF frame = ScrollingGeometry::panelFrame(*area, QSizeF(size), *visible, others);
    m_panel->setGeometry(frame.toRect());
    m_panelOrigin = frame.toRect().topLeft();
}

void ScrollingCapture::refitPanel()
{
    // The panel grows and shrinks downward: its top edge stays where it was placed. The place is the
    // one it was given, not the one Qt reports: while the window manager takes a new window in, Qt
    // may report it at the corner of the screen for a moment, and a refit then would keep it there.
    if (!m_panel || !m_panelOrigin)
        return;
    const QRect frame(*m_panelOrigin, m_panel->fittingSize());
    // Most changes (a new height read-out, a preview) leave the size as it was: the widgets that
    // changed repaint themselves, and the glass is not painted again for nothing.
    if (frame == m_panel->geometry())
        return;
    m_panel->setGeometry(frame);
    m_panel->update();
}

QSet<quint32> ScrollingCapture::excludedWindowIDs() const
{
    // The outline needs no hiding: none of its pixels lie on the region.
    QSet<quint32> ids;
    if (m_panel && m_panel->isVisible() && m_panel->winId() >= 1)
        ids.insert(quint32(m_panel->winId()));
    ids.unite(m_input.accessibilityWindowIDs());
    return ids;
}

std::optional<std::pair<qreal, qreal>> ScrollingCapture::viewportFraction() const
{
    return ScrollingGeometry::viewportFraction(
        m_capture.height(), m_capture.viewportOffset(), m_minOffset, m_lastFrameHeight);
}

void ScrollingCapture::requestPreview()
{
    m_previewDue = true;
    if (m_previewRunning)
        return;
    m_previewRunning = true;
    const qint64 since = m_sinceLastPreview.isValid() ? m_sinceLastPreview.elapsed() : 1'000'000;
    const quint64 id = m_sessionID;
    m_previewTimer.disconnect(this);
    connect(&m_previewTimer, &QTimer::timeout, this, [this, id] {
        if (!current(id))
            return;
        m_previewDue = false;
        const std::optional<std::pair<qreal, qreal>> viewport = viewportFraction();
        QFuture<QImage> strip = QtConcurrent::run(&m_pool, [copy = m_capture] { return copy.preview(); });
        QPointer<ScrollingCapture> self(this);
        whenReady(strip, this, [self, id, viewport](const QImage &image) {
            if (!self || !self->current(id))
                return;
            self->m_sinceLastPreview.start();
            self->m_previewRunning = false;
            if (!image.isNull() && self->m_model) {
                self->m_model->setPreview(image);
                self->m_model->setViewport(viewport);
            }
            Q_EMIT self->previewRefreshed();
            if (self->m_previewDue)
                self->requestPreview();
        });
    });
    m_previewTimer.start(int(ScrollingGeometry::previewDelayMs(since)));
}
