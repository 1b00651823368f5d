#pragma once

#include "Framewright/Services/UpdateController.h"
#include "FramewrightCore/ReleaseNotes/ReleaseNotes.h"
#include "FramewrightCore/Updates/UpdateFeed.h"
#include "Platform/Updates/UpdateFailure.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class PreferencesStore;
class Updater;
class UpdateUserDriver;

// A notice the controller asks for; only for work the user asked for.
struct UpdateNotice
{
    QString title;
    QString message;
    QString symbol;
    bool offersRetry = false; // a "Try Again" button that checks again
    friend bool operator==(const UpdateNotice &, const UpdateNotice &) = default;
};

// The one update state of the program over our signed updater. The user driver forwards the updater's
// reports to the operations below; the menus, the About pane, the update window and the announcer read
// the state. Without an updater (no self-updating install) it never makes a request.
class SelfUpdateController : public QObject, public UpdateController
{
    Q_OBJECT

public:
    // `updater` is null when the install does not update itself.
    SelfUpdateController(std::unique_ptr<Updater> updater, QString runningVersion, QObject *parent = nullptr);
    ~SelfUpdateController() override;

    // UpdateController
    State state() const override { return m_state; }
    std::optional<Notes> notes() const override;
    void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }
    void checkForUpdates() override;
    void installNow() override;
    void start() override;
    bool updatesItself() const override { return m_updater != nullptr; }
    void setQuit(std::function<bool()> quit) override { m_quit = std::move(quit); }
    QDateTime lastCheck() const override { return m_lastCheck; }
    bool lastCheckFailed() const override { return m_lastCheckFailed; }
    bool automaticallyChecks() const override { return !m_updater || m_automaticallyChecks; }
    void setAutomaticallyChecks(bool on) override;
    bool automaticallyDownloads() const override { return !m_updater || m_automaticallyDownloads; }
    void setAutomaticallyDownloads(bool on) override;
    void observe(QObject *context, std::function<void()> observer) override;

    // Keeps the last check and the two switches in `preferences` (read now, written on change), so
    // that a new start knows when the next check is due and whether it may make one.
    void keepIn(PreferencesStore &preferences);
    // How long after start() the first automatic check comes: a minute when none is known or the
    // last is over a day old, else when that day is over.
    static std::chrono::milliseconds firstCheckDelay(const QDateTime &lastCheck, const QDateTime &now);
    bool checkScheduled() const { return m_schedule.isActive(); }

    // The update window's Later and close box: a found update that is not downloaded is let go.
    void later();
    // The update window's Cancel of a running download.
    void cancelDownload();

    QString currentVersion() const { return m_runningVersion; }
    std::optional<ReleaseNotes> releaseNotes() const { return m_notes; }
    std::optional<UpdateFeedItem> currentUpdate() const;
    // When the current update became ready or installing; invalid otherwise.
    QDateTime readySince() const { return m_readySince; }

    // Reports of the updater, through the user driver only.
    void checking();
    void found(const UpdateFeedItem &item);
    void notFound();
    void failed(const QString &message, UpdateFailure kind = UpdateFailure::connection);
    void downloadStarted();
    void downloadProgress(qint64 received, std::optional<qint64> expected);
    void unpacking();
    void readyToInstall(const UpdateFeedItem &item);
    void reset();
    void notesFetched(const QString &version, const QByteArray &document);

    // The moment the program ends: an installed update relaunches; one that became ready in the
    // background becomes current without a relaunch.
    void programWillQuit();

signals:
    void changed();
    // An update was found or became ready without the user asking: the announcer tells the user.
    void foundInBackground(const QString &version);
    void noticeRequested(const UpdateNotice &notice);
    void windowRequested();
    void windowClosed();

private:
    void setState(const State &state);
    // A check ended: remembers when and how, and tells the observers.
    void checkEnded(bool failed);
    void announceChange();
    void store(const QVariantMap &values);
    void setNotes(const std::optional<ReleaseNotes> &notes);
    void install();
    void quitForInstall();
    // The notice for a failure the user waits for, in words that say what to do about it.
    static UpdateNotice failureNotice(bool checking, UpdateFailure kind);
    static State stateOf(Stage stage, const UpdateFeedItem &item, qint64 received = 0, qint64 expected = 0);

    std::unique_ptr<Updater> m_updater;
    UpdateUserDriver *m_driver = nullptr;
    QString m_runningVersion;
    State m_state;
    std::optional<UpdateFeedItem> m_item;
    std::optional<ReleaseNotes> m_notes;
    QDateTime m_readySince;
    QDateTime m_lastCheck;
    bool m_lastCheckFailed = false;
    bool m_automaticallyChecks = true;
    bool m_automaticallyDownloads = true;
    bool m_userInitiated = false;
    bool m_installRequested = false;
    bool m_quietDownload = false; // downloading in the background, unseen until ready
    bool m_readyInBackground = false; // installs when the program quits
    bool m_relaunchOnQuit = false;
    bool m_started = false;
    bool m_checkRuns = false; // the updater was asked to check and has not answered yet
    PreferencesStore *m_preferences = nullptr;
    QTimer m_schedule;
    std::function<void()> m_onChange;
    std::function<bool()> m_quit;
};
