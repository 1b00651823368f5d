/*
 * Runs an update from the check to the restart as a small state machine over the updater. A
 * scheduled check or checkForUpdates() asks the updater, whose results come back through the
 * driver as found(), notFound(), failed() and readyToInstall(). Flags beside the stage record who
 * is waiting: the user, an install request or a silent background download. They decide whether a
 * result opens a window, shows a notice or is only signalled. Changes of stage go through
 * setState(), which keeps the ready time and tells observers, and reset() ends a round. The final
 * step happens in programWillQuit(), which start() connects to the application's quit.
 */
#include "Framewright/Updates/SelfUpdateController.h"

#include "Framewright/Updates/UpdateUserDriver.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/UpdateSettings.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Process/Relaunch.h"
#include "Platform/Updates/Updater.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

#include <chrono>

namespace {

// The updater's messages may carry text from the network: it reaches the log as data, one line.
QString printable(const QString &text)
{
    // A line break or a bidirectional control becomes a question mark, so "a\nb" is logged as
    // "a?b". The cut to 1000 characters bounds what a server can put into the log.
    QString line = text;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    }
    return line.left(1000);
}

constexpr auto startDelay = std::chrono::minutes(1);
constexpr auto checkInterval = std::chrono::hours(24);

const QString &lastCheckKey = UpdateSettings::Key::lastCheck;
const QString &lastCheckFailedKey = UpdateSettings::Key::lastCheckFailed;
const QString &checksKey = UpdateSettings::Key::automaticallyChecks;
const QString &downloadsKey = UpdateSettings::Key::automaticallyDownloads;

} // namespace

SelfUpdateController::SelfUpdateController(std::unique_ptr<Updater> updater, QString runningVersion, QObject *parent)
    : QObject(parent), m_updater(std::move(updater)), m_runningVersion(std::move(runningVersion))
{
    // Without an updater there is no driver either, so no results arrive here.
    if (m_updater)
        m_driver = new UpdateUserDriver(*m_updater, *this);
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // The next tick is set before the conditions are tested, so a check skipped because the
        // updater is busy or an update is held does not end the schedule.
        m_schedule.start(checkInterval);
        if (m_automaticallyChecks && m_updater && !m_updater->busy() && m_state.stage == Stage::idle) {
            // A scheduled check leaves the stage at idle so that nothing shows. This flag is how
            // checkEnded() later knows that a check ran.
            m_checkRuns = true;
            m_updater->check();
        }
    });
}

SelfUpdateController::~SelfUpdateController()
{
    // The driver reports into this object: it goes before the updater does.
    delete m_driver;
}

std::optional<UpdateController::Notes> SelfUpdateController::notes() const
{
    if (!m_notes)
        return std::nullopt;
    return Notes { m_notes->version, int(m_notes->newFeatures.size()) };
}

std::optional<UpdateFeedItem> SelfUpdateController::currentUpdate() const
{
    // A background download leaves the stage at idle, so its item is not reported until it is
    // ready or the user asks.
    switch (m_state.stage) {
    case Stage::available:
    case Stage::downloading:
    case Stage::ready:
    case Stage::installing:
        return m_item;
    case Stage::idle:
    case Stage::checking:
        break;
    }
    return std::nullopt;
}

void SelfUpdateController::setAutomaticallyChecks(bool on)
{
    if (!m_updater || on == m_automaticallyChecks)
        return;
    m_automaticallyChecks = on;
    store({ { checksKey, on } });
    // Switched off, no check comes by itself; switched on, the next is due a day after the last.
    if (!on)
        m_schedule.stop();
    else if (m_started)
        m_schedule.start(firstCheckDelay(m_lastCheck, QDateTime::currentDateTimeUtc()));
    announceChange();
}

void SelfUpdateController::setAutomaticallyDownloads(bool on)
{
    if (!m_updater || on == m_automaticallyDownloads)
        return;
    m_automaticallyDownloads = on;
    store({ { downloadsKey, on } });
    announceChange();
}

void SelfUpdateController::observe(QObject *context, std::function<void()> observer)
{
    connect(this, &SelfUpdateController::changed, context, std::move(observer));
}

// Has to run before start(), which reads the last check and the switch. The fields are set
// directly, so observers hear nothing and nothing is written back.
void SelfUpdateController::keepIn(PreferencesStore &preferences)
{
    m_preferences = &preferences;
    const UpdateSettings stored(preferences.completeView());
    if (stored.lastCheck) {
        m_lastCheck = stored.lastCheck->toUTC();
        m_lastCheckFailed = stored.lastCheckFailed;
    }
    m_automaticallyChecks = stored.automaticallyChecks;
    m_automaticallyDownloads = stored.automaticallyDownloads;
}

std::chrono::milliseconds SelfUpdateController::firstCheckDelay(const QDateTime &lastCheck, const QDateTime &now)
{
    if (!lastCheck.isValid())
        return startDelay;
    const qint64 sinceLast = lastCheck.msecsTo(now);
    // A last check in the future is a clock that was set back: the day counts from now.
    const qint64 due = sinceLast < 0 ? std::chrono::milliseconds(checkInterval).count()
                                     : std::chrono::milliseconds(checkInterval).count() - sinceLast;
    // A last check 20 hours ago gives a delay of 4 hours. One 30 hours ago is overdue by 6 hours
    // and gives the one-minute minimum, which keeps the check out of the program's start.
    return std::max(std::chrono::milliseconds(startDelay), std::chrono::milliseconds(due));
}

void SelfUpdateController::start()
{
    if (m_started || !m_updater)
        return;
    m_started = true;
    // This version started: the versions before it go but the newest of them, kept to roll back to.
    // Removing trees is file system work: not on the GUI thread.
    QThreadPool::globalInstance()->start(
        [root = m_updater->installRoot(), running = m_runningVersion] { root.pruneOldVersions(running); });
    // Connected even with automatic checks off, since an update the user asked for also needs the
    // quit step to restart.
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SelfUpdateController::programWillQuit);
    if (m_automaticallyChecks)
        m_schedule.start(firstCheckDelay(m_lastCheck, QDateTime::currentDateTimeUtc()));
}

void SelfUpdateController::checkForUpdates()
{
    // The order of these tests matters: a visible update comes before everything else, and a
    // silent download has to be recognised before the updater's busy state is taken for a check.
    if (currentUpdate()) {
        emit windowRequested();
        return;
    }
    if (!m_updater) {
        emit noticeRequested({ QStringLiteral("Updates come from your package manager"),
            UpdateController::packageManagerText(), QStringLiteral("info.circle"), false });
        return;
    }
    if (m_quietDownload && m_item) {
        // A background download is already on its way: the user now watches it.
        m_quietDownload = false;
        m_userInitiated = true;
        // Clearing the quiet flag first lets readyToInstall() treat this as a download the user
        // watches, which is neither announced nor marked for installation at quit.
        setState(stateOf(Stage::downloading, *m_item));
        emit windowRequested();
        return;
    }
    if (m_updater->busy()) {
        // A check of its own runs: the user now waits for it, and hears how it ends.
        if (m_state.stage != Stage::checking) {
            // The running check is not started again. Marking it as the user's is enough for
            // notFound() and failed() to speak up when it ends.
            checking();
            return;
        }
        // The user asks again while it runs: answered, not ignored.
        emit noticeRequested(
            { QStringLiteral("Checking for updates"), QStringLiteral("Lumatrope tells you what it finds in a moment."),
                QStringLiteral("arrow.triangle.2.circlepath"), false });
        return;
    }
    checking();
    m_checkRuns = true;
    m_updater->check();
}

void SelfUpdateController::installNow()
{
    switch (m_state.stage) {
    case Stage::available:
        // With this set, readyToInstall() goes straight on to install() when the download is
        // complete.
        m_installRequested = true;
        setState(stateOf(Stage::downloading, *m_item, 0, m_item->length));
        m_updater->download(*m_item);
        break;
    case Stage::ready:
        m_installRequested = true;
        install();
        break;
    case Stage::installing:
        // The new version is already installed at this stage, so only the quit is tried again.
        quitForInstall();
        break;
    case Stage::downloading:
    case Stage::idle:
    case Stage::checking:
        break;
    }
}

void SelfUpdateController::later()
{
    emit windowClosed();
    // A ready update that the user put off becomes current when the program ends.
    if (m_state.stage == Stage::ready)
        m_readyInBackground = true;
}

void SelfUpdateController::cancelDownload()
{
    if (m_state.stage != Stage::downloading || !m_updater)
        return;
    m_updater->cancel();
    // The updater is told to stop first, then the item and the flags that belong to the download
    // are cleared.
    reset();
}

void SelfUpdateController::checking()
{
    m_userInitiated = true;
    // An update already held keeps its stage, so asking again cannot hide it.
    if (!currentUpdate())
        setState({ Stage::checking, {}, 0, 0 });
}

void SelfUpdateController::found(const UpdateFeedItem &item)
{
    m_item = item;
    // Must come before the stage changes, because checkEnded() recognises a visible check by its
    // stage.
    checkEnded(false);
    if ((!m_notes || m_notes->version != item.version) && !item.releaseNotes.isEmpty())
        m_updater->fetchNotes(item);
    // An install request or a waiting user leads to a visible download. The window is opened only
    // where no install was requested.
    if (m_installRequested || m_userInitiated) {
        setState(stateOf(Stage::downloading, item, 0, item.length));
        m_updater->download(item);
        if (!m_installRequested)
            emit windowRequested();
        return;
    }
    if (m_automaticallyDownloads) {
        // The stage stays idle during this download, so progress is ignored and a failure is
        // logged without a notice. foundInBackground follows from readyToInstall().
        m_quietDownload = true;
        m_updater->download(item);
        return;
    }
    setState(stateOf(Stage::available, item));
    // Emitted after the stage is set, because a listener may look the version up through
    // currentUpdate().
    emit foundInBackground(item.version);
}

void SelfUpdateController::notFound()
{
    checkEnded(false);
    if (m_userInitiated) {
        emit noticeRequested({ QStringLiteral("You're up to date"),
            QStringLiteral("Lumatrope ") + m_runningVersion + QStringLiteral(" is the newest version."),
            QStringLiteral("checkmark"), false });
    }
    reset();
}

void SelfUpdateController::failed(const QString &message, UpdateFailure kind)
{
    SystemLog::error(QStringLiteral("Lumatrope update error: ") + printable(message));
    // The failure is recorded and the notice chosen while the old stage and flags still stand;
    // reset() wipes both.
    checkEnded(true);
    if (m_state.stage == Stage::checking && m_userInitiated)
        emit noticeRequested(failureNotice(true, kind));
    else if (m_state.stage != Stage::checking && (m_userInitiated || m_installRequested))
        emit noticeRequested(failureNotice(false, kind));
    reset();
}

// A retry is offered only for a failed check, and only when the cause was the connection, a
// timeout or an unusable answer. Connection failures leave the switch and get the general text at
// the end.
UpdateNotice SelfUpdateController::failureNotice(bool checking, UpdateFailure kind)
{
    const QString title
        = checking ? QStringLiteral("Couldn't check for updates") : QStringLiteral("Couldn't download the update");
    const QString warning = QStringLiteral("exclamationmark.triangle");
    switch (kind) {
    case UpdateFailure::connection:
        break;
    case UpdateFailure::timeout:
        return { title,
            checking ? QStringLiteral("The update server didn't answer in time. Try again later.")
                     : QStringLiteral("The update server didn't answer in time. Lumatrope tries again later."),
            QStringLiteral("wifi"), checking };
    case UpdateFailure::signature:
        return { title, QStringLiteral("The update isn't signed by Lumatrope, so it was not installed."), warning,
            false };
    case UpdateFailure::refused:
        return { title,
            checking ? QStringLiteral("The update server sent something Lumatrope can't use. Try again later.")
                     : QStringLiteral("The download didn't match the signed update. Lumatrope tries again later."),
            warning, checking };
    case UpdateFailure::insecure:
        return { title,
            QStringLiteral("The update server sent Lumatrope to an address that isn't secure (not https), so "
                           "nothing was downloaded."),
            warning, false };
    case UpdateFailure::archive:
        return { title,
            QStringLiteral("The update's archive holds something Lumatrope won't unpack, so it was not installed."),
            warning, false };
    case UpdateFailure::local:
        return { title, QStringLiteral("Lumatrope couldn't store the update. Free some disk space, then try again."),
            warning, false };
    }
    return checking
        ? UpdateNotice { title, QStringLiteral("Check your connection, then try again."), QStringLiteral("wifi"), true }
        : UpdateNotice { title, QStringLiteral("Lumatrope tries again later."), warning, false };
}

void SelfUpdateController::downloadStarted()
{
    // Restarts the bar at 0 of the item's length, but not for a silent download, which must not
    // become visible here.
    if (!m_quietDownload && m_item && currentUpdate())
        setState(stateOf(Stage::downloading, *m_item, 0, m_item->length));
}

void SelfUpdateController::downloadProgress(qint64 received, std::optional<qint64> expected)
{
    if (m_state.stage != Stage::downloading)
        return;
    State next = m_state;
    next.received = received;
    // When the server names no size, the expected size already in the state is kept, usually the
    // length from the feed.
    next.expected = expected.value_or(m_state.expected);
    setState(next);
}

void SelfUpdateController::unpacking()
{
    // Without a known size there is no full bar to show.
    if (m_state.stage != Stage::downloading || m_state.expected <= 0)
        return;
    State next = m_state;
    next.received = next.expected; // a full bar while the tree is checked and unpacked
    setState(next);
}

void SelfUpdateController::readyToInstall(const UpdateFeedItem &item)
{
    m_item = item;
    if (m_quietDownload) {
        m_quietDownload = false;
        // Marks the update for installation at quit, should the user do nothing about it.
        m_readyInBackground = true;
        setState(stateOf(Stage::ready, item));
        emit foundInBackground(item.version);
        return;
    }
    setState(stateOf(Stage::ready, item));
    if (m_installRequested)
        install();
}

void SelfUpdateController::reset()
{
    // The item goes before the signals below are sent, so an observer reached by setNotes()
    // already gets no current update although the stage has not changed yet.
    m_item.reset();
    m_installRequested = false;
    m_userInitiated = false;
    m_quietDownload = false;
    m_readyInBackground = false;
    m_relaunchOnQuit = false;
    setNotes(std::nullopt);
    setState({});
}

void SelfUpdateController::notesFetched(const QString &version, const QByteArray &document)
{
    // Notes can arrive after the update was dropped or replaced. The document must also name the
    // same version itself.
    if (!m_item || m_item->version != version)
        return;
    const std::optional<ReleaseNotes> notes = ReleaseNotes::fromJson(document);
    if (notes && notes->version == version)
        setNotes(notes);
}

void SelfUpdateController::programWillQuit()
{
    if (!m_updater)
        return;
    // Here the new version is already installed and only has to be started. The flag is cleared
    // first so that a second call cannot start it twice.
    if (m_relaunchOnQuit) {
        m_relaunchOnQuit = false;
        if (!Relaunch::startSuccessor(m_updater->installRoot().program()))
            SystemLog::error(QStringLiteral("Lumatrope update: the new version did not start"));
        return;
    }
    // An update that was found ready in the background or put off is installed without a restart,
    // as the user is simply quitting.
    if (m_readyInBackground && m_state.stage == Stage::ready && m_item) {
        const QString error = m_updater->install(m_item->version);
        if (!error.isEmpty())
            SystemLog::error(QStringLiteral("Lumatrope update error: ") + printable(error));
    }
}

void SelfUpdateController::install()
{
    if (!m_item)
        return;
    const QString error = m_updater->install(m_item->version);
    if (!error.isEmpty()) {
        failed(error);
        return;
    }
    // Set before the quit is requested, since quitting leads to programWillQuit(), which reads it.
    m_relaunchOnQuit = true;
    setState(stateOf(Stage::installing, *m_item));
    quitForInstall();
}

void SelfUpdateController::quitForInstall()
{
    // A refused quit (a recording runs) leaves the update installing: the user tries again.
    if (m_quit)
        m_quit();
}

void SelfUpdateController::setState(const State &state)
{
    const bool holdsUpdate = state.stage == Stage::ready || state.stage == Stage::installing;
    // The time marks when the update first became ready: it survives the step from ready to
    // installing, and any other stage clears it.
    if (!holdsUpdate)
        m_readySince = {};
    else if (!m_readySince.isValid())
        m_readySince = QDateTime::currentDateTimeUtc();
    // Compared before the assignment, so setting an equal state notifies nobody.
    const bool differs = state.stage != m_state.stage || state.version != m_state.version
        || state.received != m_state.received || state.expected != m_state.expected;
    m_state = state;
    if (!differs)
        return;
    if (m_onChange)
        m_onChange();
    emit changed();
}

void SelfUpdateController::setNotes(const std::optional<ReleaseNotes> &notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    if (m_onChange)
        m_onChange();
    emit changed();
}

void SelfUpdateController::checkEnded(bool failed)
{
    // A failed or finished download also ends up here, and must not count as a check or move the
    // time of the last one.
    const bool wasCheck = m_checkRuns || m_state.stage == Stage::checking;
    m_checkRuns = false;
    // A failed check counts as well, so after a restart the next one is still due a day later.
    if (wasCheck)
        m_lastCheck = QDateTime::currentDateTimeUtc();
    m_lastCheckFailed = failed;
    if (wasCheck)
        store({ { lastCheckKey, m_lastCheck }, { lastCheckFailedKey, failed } });
    announceChange();
}

void SelfUpdateController::announceChange()
{
    if (m_onChange)
        m_onChange();
    emit changed();
}

void SelfUpdateController::store(const QVariantMap &values)
{
    // Before keepIn() there is nowhere to store, and the values are dropped quietly. If storing
    // fails, the setting still holds for this run.
    if (m_preferences && !m_preferences->set(values))
        SystemLog::error(QStringLiteral("Lumatrope update settings were not stored"));
}

UpdateController::State SelfUpdateController::stateOf(
    Stage stage, const UpdateFeedItem &item, qint64 received, qint64 expected)
{
    return { stage, item.version, received, expected };
}
