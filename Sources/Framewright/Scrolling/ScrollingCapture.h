#pragma once

#include "Framewright/Capture/CaptureError.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Scrolling/ScrollingGrabs.h"
#include "Framewright/Scrolling/ScrollingHUDModel.h"
#include "Framewright/Scrolling/ScrollingInput.h"
#include "Framewright/Scrolling/ScrollingScreens.h"
#include "Framewright/Services/ScrollingController.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Layout/AutoScrollProgress.h"
#include "FramewrightPixels/Scrolling/ScrollCaptureSession.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RegionOutline;

// How a scrolling capture shows itself and how fast it goes.
struct ScrollingCaptureOptions
{
    // Whether the panel and the outline are put on screen (unit tests may leave them off).
    bool showWindows = true;
    // Pace: the settle after a wheel step and the wait while the page stands still.
    int settleMs = 450;
    int idleMs = 33;
};

// One scrolling capture at a time: the region chosen in the selection is captured again and again
// while the page under it scrolls (by hand, or by Auto Scroll's wheel steps), every frame is stitched
// into one tall image, a floating panel shows the progress with a live preview and an outline marks
// the region. Done composes the tall image and hands it to the completion; Cancel and Escape end the
// session without a word.
//
// Everything here runs on the GUI thread; the grabs run on the capture's grab thread, stitching,
// composing and the preview on the controller's own pool, each on its own copy of the session. Every
// continuation first checks that the session it began in is still the running one (sessionID).
class ScrollingCapture : public QObject, public ScrollingController
{
    Q_OBJECT

public:
    using Options = ScrollingCaptureOptions;

    // The three must outlive the controller.
    ScrollingCapture(ScrollingGrabs &grabs, ScrollingScreens &screens, ScrollingInput &input, Options options = {},
        QObject *parent = nullptr);
    ~ScrollingCapture() override;

    bool isActive() const override { return m_isActive; }

    // Prepares a session and shows the panel; false while one runs.
    bool startSession(const CaptureRegion &region);
    // Receives the tall image when Done succeeds (never a failure, never on Cancel).
    void setCompletion(std::function<void(const QImage &)> completion) { m_completion = std::move(completion); }
    // While the area of a session to come is chosen: the grabs' buffers for its frames are readied,
    // and let go again by `unprepare` when the choice is cancelled (a session lets them go at its end).
    void prepare();
    void unprepare();
    // Starts (or restarts) capturing.
    void beginCaptureLoop();

    // The panel's actions.
    void doneAction();
    void retryAction();
    void autoScrollAction();
    void cleanup();

    // What the panel shows and where (tests).
    ScrollingHUDModel *model() const { return m_model; }
    HUDPanel *panel() const { return m_panel; }
    const ScrollCaptureSession &session() const { return m_capture; }
    bool isAutoScrolling() const { return m_isAutoScrolling; }
    bool isPaused() const { return m_isPaused; }
    int autoSteps() const { return m_autoSteps; }
    QSet<quint32> excludedWindowIDs() const;
    std::optional<std::pair<qreal, qreal>> viewportFraction() const;

    static ScrollCaptureSession freshSession();

Q_SIGNALS:
    // How many frame buffers the grabs should keep for reuse: a session's while it runs, 1 after.
    void frameBuffersWanted(int framesHeld);
    // A second frame buffer should be readied in the background (the first is the overlay's).
    void spareFrameBufferWanted();
    // Auto Scroll cannot post input: the accessibility permission window should show.
    void accessibilityWindowWanted();
    // The session ended (Done delivered, Cancel, Escape).
    void ended();
    // A preview refresh finished in the running session (tests).
    void previewRefreshed();

private:
    struct Stitched
    {
        std::optional<ScrollCaptureSession> session;
        bool changed = false;
        std::optional<ScrollMatcherError> error;
        bool cancelled = false;
    };
    using Continue = std::function<void(bool)>;

    bool current(quint64 id) const { return m_isActive && m_sessionID == id; }
    void loopTurn(quint64 id);
    void afterCollection(quint64 id);
    void waitThen(int ms, quint64 id, std::function<void()> next);
    void endLoop(quint64 id);
    // `stepNotches`: the notches of the Auto Scroll step the frame follows; 0 for any other frame.
    void collectFrame(quint64 id, int stepNotches, bool prefetch, Continue done);
    void frameCaptured(quint64 id, int stepNotches, bool prefetch, const CaptureResult<QImage> &result, Continue done);
    void stitchFrame(quint64 id, int stepNotches, bool prefetch, const QImage &image, Continue done);
    // A session's frame buffers kept for reuse, or back to the one every grab keeps.
    void wantFrameBuffers(bool wanted);
    void stitched(quint64 id, int stepNotches, qint64 frameHeight, const Stitched &result, Continue done);
    // Runs `next` once no stitch is running (at once when none is).
    void afterStitching(std::function<void()> next);
    bool mayStepAhead(quint64 id, int stepNotches) const;
    void captureFailed(const CaptureError &error);
    void discardPendingFrame(std::function<void()> next);
    void doneAfterLoop(quint64 id);
    void finishAfterStitch(quint64 id);
    void exportImage(quint64 id);
    // Takes the next wheel step; when it cannot, why (empty: nothing to say).
    std::optional<QString> postAutoScroll();
    void stopAutoScrolling();
    void updateStatus(const QString &status, const std::optional<QString> &headline = std::nullopt);
    void updateButtons();
    void showPanel();
    void positionPanel();
    void refitPanel();
    void setAsidePanelsOver(const QRectF &area);
    void bringBackPanelsSetAside();
    void requestPreview();
    QFuture<CaptureResult<QImage>> grab() const;

    ScrollingGrabs &m_grabs;
    ScrollingScreens &m_screens;
    ScrollingInput &m_input;
    Options m_options;
    QThreadPool m_pool;
    QPointer<HUDPanel> m_panel;
    std::optional<QPoint> m_panelOrigin;
    std::unique_ptr<RegionOutline> m_outline;
    // Our other panels over the region, hidden while the session runs.
    QList<QPointer<HUDPanel>> m_setAside;
    QPointer<ScrollingHUDModel> m_model;
    std::optional<CaptureRegion> m_region;
    ScrollCaptureSession m_capture;

    bool m_loopRunning = false;
    bool m_loopCancelled = false;
    QTimer m_loopTimer;
    std::function<void()> m_loopWake;
    std::function<void()> m_afterLoop;
    std::optional<QFuture<CaptureResult<QImage>>> m_pendingFrame;
    // A stitch is running; what waits for it runs, in order, once it has been applied.
    bool m_stitching = false;
    std::vector<std::function<void()>> m_afterStitch;
    std::shared_ptr<std::atomic_bool> m_workCancel;
    bool m_previewRunning = false;
    bool m_previewDue = false;
    bool m_refitQueued = false;
    QTimer m_previewTimer;
    QElapsedTimer m_sinceLastPreview;

    std::function<void(const QImage &)> m_completion;
    qint64 m_minOffset = 0;
    qint64 m_lastFrameHeight = 0;
    bool m_lastFrameMoved = false;
    quint64 m_sessionID = 0;
    bool m_isFinishing = false;
    bool m_isPaused = false;
    bool m_isAutoScrolling = false;
    std::optional<AutoScrollProgress> m_autoProgress;
    int m_autoSteps = 0;
    std::optional<qreal> m_pixelsPerNotch;
    int m_lastNotches = 1;
    int m_firstFrameTries = 0;
    QImage m_firstFrameCandidate;
    bool m_exportLastGoodOnly = false;
    bool m_autoScrollAccessBlocked = false;
    bool m_isActive = false;
    // Whether a session (one running, or one whose area is being chosen) wants its frame buffers kept.
    bool m_buffersWanted = false;
};
