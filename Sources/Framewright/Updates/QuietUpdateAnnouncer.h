#pragma once

#include "Framewright/Services/UpdateAnnouncer.h"
#include "FramewrightCore/ReleaseNotes/QuietUpdateInstall.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class Notices;
class PreferencesStore;
class QuietUpdateDesktop;
class SelfUpdateController;

// Tells the user once per version about an update found without their asking, never during a capture,
// and installs a ready update by itself while the user is away (idle or the screen locked) and holds no
// open work.
class QuietUpdateAnnouncer : public QObject, public UpdateAnnouncer
{
    Q_OBJECT

public:
    // The announcer's clock and timings; tests replace them.
    struct Environment
    {
        std::function<QDateTime()> now;
        double wait = QuietUpdateInstall::wait; // seconds a ready update waits
        double idle = QuietUpdateInstall::idle; // seconds without input that count as away

        // Sets `wait` and `idle` from FRAMEWRIGHT_QUIET_INSTALL_AFTER and FRAMEWRIGHT_QUIET_INSTALL_IDLE
        // where each holds a number, so that an installation can be tried without waiting a day.
        void readTimingVariables();
    };

    // A variable's value as seconds: nothing when it is absent or its whole value is not a number
    // (no blanks around it, no text after it). Zero and negative numbers are taken as they are.
    static std::optional<double> seconds(const QByteArray &value);

    // `desktop` outlives the announcer.
    QuietUpdateAnnouncer(SelfUpdateController &updates, PreferencesStore &preferences, Notices &notices,
        const QuietUpdateDesktop &desktop, Environment environment);

    void start(std::function<bool()> isCapturing, std::function<bool()> holdsWork) override;

    // Announces `version` once captures are over, unless it was announced before.
    void announce(const QString &version);
    // One tick of the quiet installation (every 60 s while an update is ready or installing).
    void installIfQuiet();
    bool quietTimerRuns() const { return m_quietTimer.isActive(); }

    // "Lumatrope 2.4 is ready" / "… is available".
    static QString noticeTitle(const QString &version, bool ready);

private:
    void tryAnnounce();
    void watchForQuietMoment();

    SelfUpdateController &m_updates;
    PreferencesStore &m_preferences;
    Notices &m_notices;
    const QuietUpdateDesktop &m_desktop;
    Environment m_environment;
    std::function<bool()> m_isCapturing = [] { return false; };
    std::function<bool()> m_holdsWork = [] { return false; };
    QString m_waitingVersion;
    QTimer m_waiting;
    QTimer m_quietTimer;
    QString m_quietAttempt;
};
