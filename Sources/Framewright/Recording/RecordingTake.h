#pragma once

#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Recording/GIFMaker.h"
#include "Framewright/Recording/LiveDrawingOverlay.h"
#include "Framewright/Recording/RecordBarPreviews.h"
#include "Framewright/Recording/RecordingCountdown.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/Recording/RecordingProcessing.h"
#include "Framewright/Recording/RecordingSessionSource.h"
#include "Framewright/Recording/TakeKeeping.h"
#include "Framewright/Recording/TakeQuestion.h"
#include "Framewright/Recording/TakeScreen.h"
#include "Framewright/Services/MediaTitleReading.h"
#include "Framewright/Services/RecordingController.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Naming/CaptureFileName.h"
#include "Platform/Recording/AudioMixdown.h"
#include "Platform/Recording/RecordingOptions.h"
#include "Platform/Recording/RecordingSession.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// One screen recording at a time, from the request to the hand-over of the finished movie or GIF:
// the optional count, the session's start, pause and resume, restart and discard after their
// questions, the stop with the audio mixdown and the GIF conversion, the hand-over (or, when nobody
// takes the file, keeping it in the export folder), and taking down everything the take showed.
//
// isActive is true from begin (the count included) until the clean-up; the lifecycle only moves off
// idle when the take really starts, and only `recording` admits the user's commands. The steps
// after a modal question look at the lifecycle again, because a stop can arrive while it is up.
// Session work, mixdown and GIF conversion happen away from the GUI thread; every step of the take
// continues on it. One take object serves the program's whole run.
class RecordingTake : public QObject, public RecordingController
{
    Q_OBJECT

public:
    // Receives the finished file in the temporary folder and answers through `answer` whether it
    // took it (true: the take deletes its file) or not (false: the take keeps it itself).
    using Handover = std::function<void(const QString &path, const QDateTime &startedAt,
        const std::optional<CaptureApp> &app, std::function<void(bool taken)> answer)>;
    using SessionMade = RecordingSessionSource::Made;

    // What the take asks of its surroundings. The processing is shared because its work runs on
    // workers that may outlast the take; without it a movie is neither mixed down nor made a GIF.
    struct Parts
    {
        RecordingSessionSource &sessions;
        TakeScreen &screen;
        TakeQuestion &question;
        std::shared_ptr<const RecordingProcessing> processing;
        TakeKeeping &keeping;
        // The text a kept movie shows, for its name.
        MediaTitleReading &titles;
        // The wall clock; the real one when empty (tests give their own).
        std::function<QDateTime()> now;
    };

    explicit RecordingTake(Parts parts, QObject *parent = nullptr);
    ~RecordingTake() override;

    // A take may come soon (its area is being chosen): what a session needs is readied meanwhile.
    void expect();
    // Begins a take: after the count when the options ask for one, else at once.
    void begin(const CaptureRegion &region, const RecordingOptions &options, Handover onFinish);

    bool isActive() const override { return m_active; }
    Lifecycle lifecycle() const override { return m_lifecycle; }
    DrawingOverlay *drawing() const override { return m_drawing.get(); }
    void setOnActiveChange(std::function<void()> onActiveChange) override
    {
        m_onActiveChange = std::move(onActiveChange);
    }
    void pauseAction() override;
    void restartAction() override;
    void stopAction() override;
    void discardAction();
    void finishForQuit(std::function<void()> done) override;
    void setTrayIcon(QSystemTrayIcon *icon) override { m_trayIcon = icon; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

    // The record bar's live camera bubble, handed over before begin: it ends with the take (or a
    // cancelled count) and is kept across a restart.
    void adoptCameraBubble(std::unique_ptr<LiveCameraBubble> bubble) { m_cameraBubble = std::move(bubble); }
    LiveCameraBubble *cameraBubble() const { return m_cameraBubble.get(); }

    // The record bar's last frame (Qt desktop coordinates): the next take's pill folds out of it.
    void setFoldFrom(std::optional<QRect> frame) { m_foldFrom = frame; }
    // Answers the frame once; a restarted take's pill just appears.
    std::optional<QRect> takeFoldFrom() { return std::exchange(m_foldFrom, std::nullopt); }

    RecordingPillModel &model() { return m_model; }
    RecordingSession *session() const { return m_session.get(); }
    RecordingCountdown *countdown() const { return m_countdown; }
    const QDateTime &startedAt() const { return m_startedAt; }
    // When the session's first frame was announced: the clock counts from here. None before.
    const std::optional<QDateTime> &clockStart() const { return m_clockStart; }
    double pausedSeconds() const { return m_pausedDuration; }
    // Refreshes the clock of the controls.
    void updateTimer();

Q_SIGNALS:
    // After each clean-up: the take is idle and inactive.
    void cleanedUp();
    void play(InterfaceSound::Sound sound);
    // Wants a modal warning alert.
    void alert(const QString &message, const QString &informativeText);
    // Wants the permission window of `kind`: the desktop refused what the take needs.
    void permissionNeeded(PermissionKind kind);
    // A file nobody took was kept in the export folder, at `path`.
    void savedToExportFolder(const QString &path);
    // Wants a notice; `action` runs when its button (`actionTitle`, none when empty) is pressed.
    void notice(const QString &title, const QString &message, const QString &symbol, const QString &actionTitle,
        std::function<void()> action);
    // Wants the file manager to show `path`.
    void reveal(const QString &path);

private:
    void start(const CaptureRegion &region, const RecordingOptions &options, Handover onFinish);
    // Beside the controls, out of the area: a question there is never in the movie.
    TakeQuestionPlace questionPlace();
    void startSession();
    void began();
    // Tells the user, once, of what went wrong in a movie that was kept all the same.
    void reportWarnings(const RecordingSession::Result &result);
    void reportStartFailure(const RecordingError &error);
    void stopped(const RecordingSession::Result &result);
    void mixed(const QString &movie, const std::optional<AudioMixdownError> &failure);
    void converted(const QString &movie, const GIFMaker::Result &result);
    void handOver(const QString &path);
    void keep(const QString &path, std::function<void()> done);
    // Found long before a take ends; a take stopped at once may wait a moment for it.
    std::optional<CaptureApp> capturedApp() const;
    void keepNamed(const QString &path, const CaptureFileName &name, std::function<void()> done);
    void cleanup();
    void fail(const QString &description);
    void setActive(bool active);
    // Runs once the session reports the end of its stop.
    void whenStopped(std::function<void(const RecordingSession::Result &)> then);
    void connectDrawing();
    void showDrawingState();
    DrawingCanvas *canvas() const { return m_drawing ? m_drawing->canvas() : nullptr; }

    Parts m_parts;
    RecordingPillModel m_model;
    QPointer<RecordingCountdown> m_countdown;
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<QObject> m_controls;
    std::unique_ptr<LiveDrawingOverlay> m_drawing;
    std::unique_ptr<QWidget> m_toolPanel;
    std::unique_ptr<LiveCameraBubble> m_cameraBubble;
    std::optional<QRect> m_foldFrom;
    // Covers of a restarted take, put back when the next take shows its drawing.
    QList<DrawingCanvas::Cover> m_carriedCovers;
    QTimer m_timer;
    std::optional<CaptureRegion> m_region;
    std::optional<RecordingOptions> m_options;
    Handover m_onFinish;
    Lifecycle m_lifecycle = Lifecycle::idle;
    QDateTime m_startedAt;
    std::optional<QDateTime> m_clockStart;
    QFuture<std::optional<CaptureApp>> m_capturedApp;
    std::optional<QDateTime> m_pausedAt;
    double m_pausedDuration = 0;
    bool m_active = false;
    // Set once the program ends: a restart begins no new take.
    bool m_ending = false;
    std::function<void()> m_onActiveChange;
    QPointer<QSystemTrayIcon> m_trayIcon;
};
