/*
 * Announces updates that the controller found in the background and installs a ready one while the
 * user is away. A found version passes from announce() to tryAnnounce(), which a two-second timer
 * repeats as long as a capture runs. Apart from that, a one-minute timer runs while the controller
 * reports a ready time, and each tick lets installIfQuiet() weigh the idle time, the screen lock
 * and open work. Nothing happens before start(), which supplies the two callbacks and connects the
 * signals.
 */
#include "Framewright/Updates/QuietUpdateAnnouncer.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Updates/QuietUpdateDesktop.h"
#include "Framewright/Updates/ReleaseNotesViews.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/UpdateSettings.h"
#include "Platform/Log/SystemLog.h"

#include <cctype>
#include <chrono>

namespace {

const QString &announcedKey = UpdateSettings::Key::announcedVersion;
const QString &relaunchAtKey = UpdateSettings::Key::quietRelaunchAt;
const QString &relaunchLibraryKey = UpdateSettings::Key::quietRelaunchLibrary;

} // namespace

void QuietUpdateAnnouncer::Environment::readTimingVariables()
{
    // An unset variable reads as empty, which seconds() refuses, so the value already in the field
    // stays.
    wait = seconds(qgetenv("FRAMEWRIGHT_QUIET_INSTALL_AFTER")).value_or(wait);
    idle = seconds(qgetenv("FRAMEWRIGHT_QUIET_INSTALL_IDLE")).value_or(idle);
}

std::optional<double> QuietUpdateAnnouncer::seconds(const QByteArray &value)
{
    // Qt's parser forgives blanks around the number; a value with them is no number here.
    if (value.isEmpty() || std::isspace(static_cast<unsigned char>(value.front()))
        || std::isspace(static_cast<unsigned char>(value.back())))
        return std::nullopt;
    // The conversion takes the whole value in the C locale: "90" gives 90 and "1e3" gives 1000,
    // while "90s" and "1,5" give nothing.
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

QuietUpdateAnnouncer::QuietUpdateAnnouncer(SelfUpdateController &updates, PreferencesStore &preferences,
    Notices &notices, const QuietUpdateDesktop &desktop, Environment environment)
    : m_updates(updates)
    , m_preferences(preferences)
    , m_notices(notices)
    , m_desktop(desktop)
    , m_environment(std::move(environment))
{
    m_waiting.setInterval(std::chrono::seconds(2));
    connect(&m_waiting, &QTimer::timeout, this, &QuietUpdateAnnouncer::tryAnnounce);
    m_quietTimer.setInterval(std::chrono::seconds(60));
    connect(&m_quietTimer, &QTimer::timeout, this, &QuietUpdateAnnouncer::installIfQuiet);
}

void QuietUpdateAnnouncer::start(std::function<bool()> isCapturing, std::function<bool()> holdsWork)
{
    // Both functions are called without a test for emptiness, so they have to be callable.
    m_isCapturing = std::move(isCapturing);
    m_holdsWork = std::move(holdsWork);
    connect(&m_updates, &SelfUpdateController::foundInBackground, this, &QuietUpdateAnnouncer::announce);
    // After the controller has finished its own change.
    connect(&m_updates, &SelfUpdateController::changed, this, &QuietUpdateAnnouncer::watchForQuietMoment,
        Qt::QueuedConnection);
    // An update may have become ready before the connection above existed, and no further change
    // need follow.
    watchForQuietMoment();
}

QString QuietUpdateAnnouncer::noticeTitle(const QString &version, bool ready)
{
    return QStringLiteral("Lumatrope ") + ReleaseNotesViews::displayVersion(version)
        + (ready ? QStringLiteral(" is ready") : QStringLiteral(" is available"));
}

void QuietUpdateAnnouncer::announce(const QString &version)
{
    // Just one version is stored, the last one announced.
    if (UpdateSettings(m_preferences.completeView()).announcedVersion == version)
        return;
    // A newer version replaces one still waiting for a capture to end, so at most one notice comes
    // out of the wait.
    m_waitingVersion = version;
    m_waiting.stop();
    tryAnnounce();
}

void QuietUpdateAnnouncer::tryAnnounce()
{
    if (m_isCapturing()) {
        if (!m_waiting.isActive())
            m_waiting.start();
        return;
    }
    m_waiting.stop();
    // The version is taken out of the wait before the checks, so a stale one is dropped and not
    // tried again.
    const QString version = m_waitingVersion;
    m_waitingVersion.clear();
    const std::optional<UpdateFeedItem> current = m_updates.currentUpdate();
    // Gone or replaced meanwhile: nothing is stored, so it can be announced when found again.
    if (version.isEmpty() || !current || current->version != version)
        return;
    // Stored before the notice goes up: the version counts as announced whether or not the user
    // answers it.
    m_preferences.set(announcedKey, version);
    const bool ready = m_updates.state().stage == UpdateController::Stage::ready;
    // The button's callback holds the controller and not this announcer, so the controller must
    // live as long as the notice can be answered.
    m_notices.showWaitingMissable(noticeTitle(version, ready),
        ready ? QStringLiteral("It installs by itself when you quit Lumatrope or step away.")
              : QStringLiteral("It downloads, then installs in a few seconds."),
        QStringLiteral("arrow.down.circle"), QStringLiteral("Install and Relaunch"), QStringLiteral("Later"),
        [updates = &m_updates] { updates->installNow(); });
}

void QuietUpdateAnnouncer::watchForQuietMoment()
{
    // The ready time is also valid while installing, so the timer goes on then and
    // installIfQuiet() turns those ticks away by the stage.
    if (!m_updates.readySince().isValid()) {
        m_quietTimer.stop();
        return;
    }
    if (!m_quietTimer.isActive())
        m_quietTimer.start();
}

void QuietUpdateAnnouncer::installIfQuiet()
{
    const std::optional<UpdateFeedItem> update = m_updates.currentUpdate();
    if (!update || m_updates.state().stage != UpdateController::Stage::ready)
        return;
    const QDateTime since = m_updates.readySince();
    // Switching automatic downloads off also stops the quiet installation, even for an update that
    // is already ready.
    if (!since.isValid() || !m_updates.automaticallyDownloads() || m_quietAttempt == update->version)
        return;
    const double idleSeconds = m_desktop.idleSeconds();
    const QDateTime now = m_environment.now();
    const bool locked = m_desktop.screenLocked();
    const bool busy = m_isCapturing() || m_holdsWork();
    if (!QuietUpdateInstall::allows(since, now, idleSeconds, locked, busy, m_environment.wait, m_environment.idle))
        return;
    // Noted before the attempt, so an installation that fails is not repeated each minute. The
    // same version gets one quiet attempt per run of the program.
    m_quietAttempt = update->version;
    SystemLog::info(QStringLiteral("Lumatrope installs %1 by itself: ready since %2, idle %3 s")
                        .arg(update->version, since.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000")))
                        .arg(idleSeconds, 0, 'f', 0));
    // Written before installNow(), which may end the program: the time and the library window's
    // state are meant for the process that starts next.
    m_preferences.set(
        QVariantMap { { relaunchAtKey, m_environment.now() }, { relaunchLibraryKey, m_desktop.libraryWindowOpen() } });
    m_updates.installNow();
}
