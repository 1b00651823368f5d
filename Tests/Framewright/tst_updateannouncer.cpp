/*
 * Tests when an available or ready update is announced and when it may install itself unseen. A
 * Fixture joins a real SelfUpdateController and QuietUpdateAnnouncer to a scripted updater, whose
 * signals the tests emit in place of network traffic. Time, idle time, screen lock, capture and
 * open work are plain fields that the announcer reads through callbacks or the fake desktop, so a
 * test sets them first and then triggers the decision. Results are read from the waiting notice,
 * the recorded updater calls and the preferences. Further tests cover the timing variables and the
 * desktop adapter that the program itself uses.
 */
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/NoticeView.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Services/LibraryWindowController.h"
#include "Framewright/Updates/ProgramUpdates.h"
#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/QuietUpdateDesktop.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/StandIns/TestCapturePlatform.h"
#include "Platform/Updates/Updater.h"
#include "Support/IsolatedEnvironment.h"

#include <QtTest>

namespace {

// Records only downloads and installations, the two calls whose presence or absence the tests
// check. Checks, cancellations and notes do nothing, so they cannot disturb a comparison of the
// whole list.
class QuietUpdater : public Updater
{
public:
    QStringList calls;
    QuietUpdater() : Updater(UpdaterSettings {}) { }
    void check() override { }
    void download(const UpdateFeedItem &) override { calls.append(QStringLiteral("download")); }
    void cancel() override { }
    // The empty result means that the installation was accepted. With it the controller goes on to
    // the installing stage, as quietInstallation() expects.
    QString install(const QString &) override
    {
        calls.append(QStringLiteral("install"));
        return {};
    }
    void fetchNotes(const UpdateFeedItem &) override { }
};

// Replaces the real window with a flag, so that the adapter can be asked about an open window
// without showing one.
class OpenLibraryWindow : public LibraryWindowController
{
public:
    bool open = false;
    void show(LibraryController &) override { open = true; }
    bool isOpen() const override { return open; }
};

// The version is a parameter because the announcement is remembered per version: a test offers
// 2.4.0 and then 2.5.1 to see the second one announced.
UpdateFeedItem offered(const QString &version = QStringLiteral("2.4.0"))
{
    UpdateFeedItem item;
    item.version = version;
    item.architecture = QStringLiteral("x86_64");
    item.length = 1000;
    return item;
}

// The user's idle time, the lock and the library window as the test sets them.
struct FakeQuietDesktop : QuietUpdateDesktop
{
    double idle = 0;
    bool locked = false;
    bool libraryOpen = true;

    double idleSeconds() const override { return idle; }
    bool screenLocked() const override { return locked; }
    bool libraryWindowOpen() const override { return libraryOpen; }
};

// A controller with a scripted updater, an announcer over fake time, idle and lock, and the notices.
struct Fixture
{
    // The order of the members matters. The preferences path comes from the isolation, and the
    // announcer is declared after the controller, notices and preferences it is given, so it is
    // destroyed before them.
    IsolatedEnvironment isolation;
    PreferencesStore preferences { isolation.configHome() + QStringLiteral("/preferences.json") };
    Notices notices;
    QuietUpdater *updater = nullptr;
    std::unique_ptr<SelfUpdateController> updates;
    std::unique_ptr<QuietUpdateAnnouncer> announcer;
    QDateTime now = QDateTime::currentDateTimeUtc();
    FakeQuietDesktop desktop;
    // These references are short names for the fields of the desktop object. Writing fixture.idle
    // therefore changes what the announcer reads through idleSeconds().
    double &idle = desktop.idle;
    bool &locked = desktop.locked;
    bool capturing = false;
    bool work = false;
    bool &libraryOpen = desktop.libraryOpen;

    explicit Fixture(bool downloadsByItself)
    {
        auto owned = std::make_unique<QuietUpdater>();
        // The plain pointer is taken before ownership moves to the controller. It stays usable for
        // as long as the controller lives.
        updater = owned.get();
        updates = std::make_unique<SelfUpdateController>(std::move(owned), QStringLiteral("2.3.0"));
        updates->setAutomaticallyDownloads(downloadsByItself);
        // The quit callback declines, so an installation does not end the test process.
        updates->setQuit([] { return false; });
        QuietUpdateAnnouncer::Environment environment;
        // The clock is read from the member at each call, so a test can move it after the
        // announcer has started.
        environment.now = [this] { return now; };
        announcer = std::make_unique<QuietUpdateAnnouncer>(*updates, preferences, notices, desktop, environment);
        announcer->start([this] { return capturing; }, [this] { return work; });
    }

    // A panel that exists but is hidden counts as no notice. The empty string therefore covers
    // both cases.
    QString noticeTitle() const
    {
        const HUDPanel *panel = notices.waitingPanel();
        return panel && panel->isVisible() ? Notices::view(panel)->content().title : QString();
    }
};

} // namespace

class tst_UpdateAnnouncer : public QObject
{
    Q_OBJECT

private slots:
    void announcesOncePerVersionAfterCaptures();
    void forgetsAnUpdateThatWentAway();
    void titles();
    void quietInstallation_data();
    void quietInstallation();
    void timingVariables_data();
    void timingVariables();
    void programReadsTheIdleTimeOfThePlatform_data();
    void programReadsTheIdleTimeOfThePlatform();
};

void tst_UpdateAnnouncer::announcesOncePerVersionAfterCaptures()
{
    Fixture fixture(false);
    fixture.capturing = true;
    // The update is found without a preceding check by the user. With automatic downloads off it
    // stays available, and the running capture holds its notice back.
    emit fixture.updater->found(offered());
    QCOMPARE(fixture.updates->state().stage, UpdateController::Stage::available);
    QCOMPARE(fixture.noticeTitle(), QString());
    fixture.capturing = false;
    // Nothing tells the announcer that the capture has ended, so the test polls until it notices
    // by itself. The title shortens 2.4.0 to 2.4, while the preference keeps the full version.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.noticeTitle(), QStringLiteral("Lumatrope 2.4 is available"), 5000);
    QCOMPARE(fixture.preferences.value(QStringLiteral("UpdateAnnouncedVersion")).toString(), QStringLiteral("2.4.0"));

    // Install on the notice starts the download.
    Notices::view(fixture.notices.waitingPanel())->actionButton()->click();
    QCOMPARE(fixture.updater->calls, QStringList { QStringLiteral("download") });

    // Never twice for one version, also in a later run.
    fixture.updates->reset();
    QTRY_VERIFY(fixture.noticeTitle().isEmpty());
    Fixture later(false);
    // This fixture has its own isolated preferences, so the stored version is written by hand to
    // imitate what an earlier run left behind.
    later.preferences.set(QStringLiteral("UpdateAnnouncedVersion"), QStringLiteral("2.4.0"));
    emit later.updater->found(offered());
    // A missing notice can only be shown by letting the event loop run for a while first.
    QTest::qWait(50);
    QCOMPARE(later.noticeTitle(), QString());
    emit later.updater->found(offered(QStringLiteral("2.5.1")));
    // No wait is needed here: with no capture running, the notice is up by the time the signal
    // returns.
    QCOMPARE(later.noticeTitle(), QStringLiteral("Lumatrope 2.5.1 is available"));
}

void tst_UpdateAnnouncer::forgetsAnUpdateThatWentAway()
{
    Fixture fixture(false);
    fixture.capturing = true;
    emit fixture.updater->found(offered());
    fixture.updates->reset();
    fixture.capturing = false;
    // The update is withdrawn while its notice is still held back. The wait gives the announcer
    // time to look again after the capture, and it must then find nothing to show.
    QTest::qWait(2500);
    QCOMPARE(fixture.noticeTitle(), QString());
    // A version counts as announced only once its notice was shown, so nothing may be stored here.
    QVERIFY(!fixture.preferences.value(QStringLiteral("UpdateAnnouncedVersion")).isValid());
}

void tst_UpdateAnnouncer::titles()
{
    // The flag chooses between ready and available. A last zero is dropped only from three-part
    // versions: 2.4.0 becomes 2.4, but 3.0 stays 3.0.
    QCOMPARE(
        QuietUpdateAnnouncer::noticeTitle(QStringLiteral("2.4.0"), true), QStringLiteral("Lumatrope 2.4 is ready"));
    QCOMPARE(QuietUpdateAnnouncer::noticeTitle(QStringLiteral("2.4.1"), false),
        QStringLiteral("Lumatrope 2.4.1 is available"));
    QCOMPARE(
        QuietUpdateAnnouncer::noticeTitle(QStringLiteral("3.0"), false), QStringLiteral("Lumatrope 3.0 is available"));
}

void tst_UpdateAnnouncer::quietInstallation_data()
{
    QTest::addColumn<double>("readyFor");
    QTest::addColumn<double>("idle");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("capturing");
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("downloadsByItself");
    QTest::addColumn<bool>("installs");
    // Both limits are met exactly, a day of 86400 seconds and 600 seconds of idle time, so both
    // include their limit.
    QTest::newRow("away long enough") << 86400.0 << 600.0 << false << false << false << true << true;
    // A locked screen counts as away even with no idle time at all.
    QTest::newRow("locked") << 86400.0 << 0.0 << true << false << false << true << true;
    // The lock does not shorten the waiting time: 86399 seconds are still one too few.
    QTest::newRow("a second too early") << 86399.0 << 600.0 << true << false << false << true << false;
    // One second below the idle limit, with the screen unlocked, blocks an update that has waited
    // long enough.
    QTest::newRow("still at the keyboard") << 90000.0 << 599.0 << false << false << false << true << false;
    // This row and the next meet the conditions on time and absence, so only the capture or the
    // open work can be what stops them.
    QTest::newRow("a capture runs") << 90000.0 << 9000.0 << true << true << false << true << false;
    QTest::newRow("a pin is open") << 90000.0 << 9000.0 << true << false << true << true << false;
}

void tst_UpdateAnnouncer::quietInstallation()
{
    QFETCH(double, readyFor);
    QFETCH(double, idle);
    QFETCH(bool, locked);
    QFETCH(bool, capturing);
    QFETCH(bool, work);
    QFETCH(bool, downloadsByItself);
    QFETCH(bool, installs);

    Fixture fixture(downloadsByItself);
    fixture.libraryOpen = false;
    emit fixture.updater->found(offered());
    emit fixture.updater->ready(offered());
    QCOMPARE(fixture.updates->state().stage, UpdateController::Stage::ready);
    // Reaching the ready stage must start the periodic check by itself, although the test does not
    // wait for its tick.
    QTRY_VERIFY(fixture.announcer->quietTimerRuns());
    // The fake clock is set relative to the recorded moment of readiness, in milliseconds: 86399.0
    // seconds become 86399000.
    fixture.now = fixture.updates->readySince().addMSecs(qint64(readyFor * 1000));
    fixture.idle = idle;
    fixture.locked = locked;
    fixture.capturing = capturing;
    fixture.work = work;
    // The decision is made directly, after all conditions are set, so the result does not depend
    // on when the timer fires.
    fixture.announcer->installIfQuiet();
    QCOMPARE(fixture.updater->calls.contains(QStringLiteral("install")), installs);
    // The mark for the next start must be written when an installation begins and must be absent
    // when it does not.
    QCOMPARE(fixture.preferences.value(QStringLiteral("UpdateQuietRelaunchAt")).isValid(), installs);
    if (installs) {
        QCOMPARE(fixture.updates->state().stage, UpdateController::Stage::installing);
        // The relaunched program keeps the library window closed, as it was.
        const UpdateAnnouncer::QuietRelaunch relaunch
            = UpdateAnnouncer::takeQuietRelaunch(fixture.preferences, fixture.now.addSecs(30));
        QCOMPARE(relaunch, (UpdateAnnouncer::QuietRelaunch { true, false }));
        // One attempt per version in a run.
        fixture.updater->calls.clear();
        // The earlier call is cleared first, so an entry in the list could come only from a second
        // attempt. The conditions are still the same, so what holds it back is the attempt already
        // made.
        fixture.announcer->installIfQuiet();
        QVERIFY(fixture.updater->calls.isEmpty());
    }
}

void tst_UpdateAnnouncer::timingVariables_data()
{
    QTest::addColumn<QByteArray>("after"); // null: the variable is not set
    QTest::addColumn<QByteArray>("idle");
    QTest::addColumn<double>("wait");
    QTest::addColumn<double>("away");
    QTest::newRow("neither set") << QByteArray() << QByteArray() << 86400.0 << 600.0;
    QTest::newRow("both set") << QByteArray("5") << QByteArray("2.5") << 5.0 << 2.5;
    // Any number that can be read is accepted without a lower limit, so -3 stays -3.0 seconds.
    QTest::newRow("zero and negative are taken") << QByteArray("0") << QByteArray("-3") << 0.0 << -3.0;
    QTest::newRow("exponent") << QByteArray("1e2") << QByteArray("600") << 100.0 << 600.0;
    // A variable that is set but empty gives the same defaults as one that is not set.
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << 86400.0 << 600.0;
    // The whole value must be a number. "5s" is not read as 5 but falls back to the full day.
    QTest::newRow("text after the number") << QByteArray("5s") << QByteArray("10 minutes") << 86400.0 << 600.0;
    // One value has its blank in front and the other behind, so the row covers both ends.
    QTest::newRow("blanks around the number") << QByteArray(" 5") << QByteArray("5 ") << 86400.0 << 600.0;
    QTest::newRow("no number") << QByteArray("soon") << QByteArray("idle") << 86400.0 << 600.0;
}

// The wait before a quiet installation and the time that counts as away come from the environment,
// so that a tester need not wait a day.
void tst_UpdateAnnouncer::timingVariables()
{
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, idle);
    QFETCH(double, wait);
    QFETCH(double, away);
    IsolatedEnvironment isolation;
    isolation.setVariable("FRAMEWRIGHT_QUIET_INSTALL_AFTER", after);
    isolation.setVariable("FRAMEWRIGHT_QUIET_INSTALL_IDLE", idle);
    QuietUpdateAnnouncer::Environment environment;
    // Reading is a separate step, so both variables have to be set before it.
    environment.readTimingVariables();
    QCOMPARE(environment.wait, wait);
    QCOMPARE(environment.idle, away);
}

void tst_UpdateAnnouncer::programReadsTheIdleTimeOfThePlatform_data()
{
    QTest::addColumn<bool>("tells"); // whether the display tells the idle time
    QTest::addColumn<double>("seconds"); // what it tells
    QTest::addColumn<double>("idle");
    // An unknown idle time becomes 0, the value of a user who is active just now, so it cannot by
    // itself start an installation.
    QTest::newRow("the display cannot tell") << false << 0.0 << 0.0;
    QTest::newRow("just typed") << true << 0.25 << 0.25;
    QTest::newRow("away") << true << 700.0 << 700.0;
}

// The program's quiet installation asks the capture platform how long the user has been away, at every
// tick, and counts nobody as away where the display cannot tell.
void tst_UpdateAnnouncer::programReadsTheIdleTimeOfThePlatform()
{
    QFETCH(bool, tells);
    QFETCH(double, seconds);
    QFETCH(double, idle);
    TestCapturePlatform capturePlatform;
    OpenLibraryWindow window;
    const ProgramQuietDesktop environment(capturePlatform, window);
    // A first value other than the row's shows that the adapter asks the platform again at the
    // next call and does not keep an old answer.
    capturePlatform.setIdleSeconds(99.0);
    QCOMPARE(environment.idleSeconds(), 99.0);
    capturePlatform.setIdleSeconds(tells ? std::optional<double>(seconds) : std::nullopt);
    QCOMPARE(environment.idleSeconds(), idle);
    QVERIFY(!environment.libraryWindowOpen());
    // The adapter must see this change too, as it holds on to the window object and not to its
    // first answer.
    window.open = true;
    QVERIFY(environment.libraryWindowOpen());
}

QTEST_MAIN(tst_UpdateAnnouncer)
#include "tst_updateannouncer.moc"
