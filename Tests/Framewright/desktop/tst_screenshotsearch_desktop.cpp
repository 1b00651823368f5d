// The web search of a capture on a real X desktop: a host window in place of the library, the
// stand-in recognition program, and a recording xdg-open first on PATH, driven with xdotool.

#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/RecordingOpener.h"
#include "Framewright/ScreenshotSearchFixture.h"
#include "Framewright/Search/ScreenshotSearchHUD.h"
#include "Framewright/Search/SearchGlow.h"
#include "Framewright/Search/SearchThumbnail.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/ProgramDriver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace std::chrono_literals;
using Stage = ScreenshotSearchController::Stage;

namespace {

// xcompmgr for the rows that want a compositor, stopped by its process id.
class Compositor
{
public:
    explicit Compositor(bool wanted)
    {
        if (!wanted)
            return;
        m_process.start(QStringLiteral("xcompmgr"), {});
        m_process.waitForStarted();
    }
    ~Compositor()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!FloatingWindowHints::compositorRunning(), 5000);
    }
    bool wanted() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

// The library's part: a capture's picture with its glow, a Search button and the outcome line.
class HostWindow : public QWidget
{
public:
    QUuid id = QUuid::createUuid();
    // Shared with the end callback, which may run while the window is being destroyed.
    std::shared_ptr<int> finished = std::make_shared<int>(0);
    QLabel *picture = new QLabel;
    QPushButton *searchButton = new QPushButton(QStringLiteral("Search"));
    QLabel *outcome = new QLabel;
    SearchGlow *glow = nullptr;

    HostWindow(LocalScreenshotSearchController &controller, const QImage &image) : m_controller(controller)
    {
        setWindowTitle(QStringLiteral("Search host"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        picture->setPixmap(QPixmap::fromImage(image.scaled(160, 100)));
        picture->setFixedSize(160, 100);
        layout->addWidget(picture);
        layout->addWidget(searchButton);
        layout->addWidget(outcome);
        glow = new SearchGlow(
            picture, GlassShape::roundedRect(8), [this] { return std::optional(id); }, 2.5, controller);
        connect(searchButton, &QPushButton::clicked, this,
            [this, image] { m_controller.search(image, this, id, [count = finished] { ++*count; }); });
        connect(&controller, &ScreenshotSearchController::outcomeChanged, this, [this] {
            const auto current = m_controller.outcome(id);
            outcome->setText(current ? current->message : QString());
        });
        resize(300, 260);
        move(120, 120);
    }

private:
    LocalScreenshotSearchController &m_controller;
};

bool click(QWidget *widget, QPoint at = {})
{
    const QPoint global = widget->mapToGlobal(at.isNull() ? widget->rect().center() : at);
    // No --sync: it waits for a motion that never comes when the pointer is already there.
    return ProgramDriver::xdotool(
               { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) })
        && ProgramDriver::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
}

// Clicks until the condition holds within a second of a click: a panel that has just mapped may still
// be moved by its refit or the window manager when the first click lands.
bool clickUntil(QWidget *widget, const std::function<bool()> &done, int attempts = 5)
{
    for (int i = 0; i < attempts; ++i) {
        if (!click(widget))
            return false;
        if (QTest::qWaitFor(done, 1000))
            return true;
    }
    return false;
}

bool key(const QString &keys)
{
    return ProgramDriver::xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
}

bool type(const QString &text)
{
    return ProgramDriver::xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
}

void compositorRows()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("no compositor") << false;
    QTest::newRow("compositor") << true;
}

} // namespace

class TestScreenshotSearchDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingOpener> m_opener;

private slots:
    void initTestCase() { m_opener = std::make_unique<RecordingOpener>(); }
    void cleanupTestCase() { m_opener.reset(); }

    // The model installed: no panel maps, the glow runs, the opener gets the engine's address.
    void installedModelOpensTheBrowser()
    {
        RecordingOpener &opener = *m_opener;
        opener.clear();
        ScreenshotSearchOptions options;
        options.desktopOpener = true;
        ScreenshotSearchFixture fixture(options);
        fixture.reduceMotion = false;
        fixture.preferences.set(ScreenshotSearchProviders::defaultsKey, QStringLiteral("duckDuckGo"));
        fixture.standIn.behave(QStringLiteral("slow"), QStringLiteral("{\"query\":\"rainbow lorikeet & nest\"}"), 1500);
        HostWindow host(*fixture.controller, ScreenshotSearchFixture::picture());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QVERIFY(click(host.searchButton));
        QTRY_VERIFY(host.glow->isActive());
        QTRY_COMPARE(host.glow->ringOpacity(), 1.0);
        QVERIFY(host.glow->ring()->isAnimating());
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 15000);
        QCOMPARE(opener.opened().first(),
            QString::fromLatin1(ScreenshotSearchFixture::address(
                QStringLiteral("rainbow lorikeet & nest"), ScreenshotSearchProvider::duckDuckGo)
                                    .toEncoded()));
        QVERIFY(opener.opened().first().startsWith(QStringLiteral("https://duckduckgo.com/")));
        QTRY_VERIFY(!host.glow->isVisible());
        QCOMPARE(*host.finished, 1);
        QVERIFY(fixture.controller->panel() == nullptr);
        QVERIFY(host.outcome->text().isEmpty());
    }

    // The model missing: the offer takes the keyboard; typed words reach the opener; the engine
    // chosen in the preferences names the button and the address.
    void typedWordsReachTheOpener_data() { compositorRows(); }
    void typedWordsReachTheOpener()
    {
        QFETCH(bool, compositor);
        Compositor running(compositor);
        if (compositor)
            QTRY_VERIFY_WITH_TIMEOUT(FloatingWindowHints::compositorRunning(), 10000);
        RecordingOpener &opener = *m_opener;
        opener.clear();
        ScreenshotSearchOptions options;
        options.installed = false;
        options.desktopOpener = true;
        ScreenshotSearchFixture fixture(options);
        fixture.reduceMotion = false;
        HostWindow host(*fixture.controller, ScreenshotSearchFixture::picture());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QVERIFY(click(host.searchButton));
        QTRY_VERIFY(fixture.panelShown());
        HUDPanel *panel = fixture.controller->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QCOMPARE(panel->isTranslucent(), compositor);
        QTRY_COMPARE(ProgramDriver::activeWindow(), quint64(panel->winId()));
        // Centred on the host window.
        QVERIFY(qAbs(panel->geometry().center().x() - host.frameGeometry().center().x()) <= 2);
        ScreenshotSearchHUD *hud = fixture.controller->hud();
        QCOMPARE(hud->title(), QStringLiteral("Search what's in this screenshot"));
        QTRY_COMPARE(hud->thumbnail()->ringOpacity(), 0.55);

        QVERIFY(clickUntil(hud->wordsLink(), [&] { return fixture.controller->stage() == Stage::words; }));
        QTRY_COMPARE(fixture.controller->stage(), Stage::words);
        QVERIFY(fixture.store->isDownloading() == false);
        QTRY_VERIFY(hud->wordsField()->hasFocus());
        QCOMPARE(hud->searchButton()->text(), QStringLiteral("Search Google"));
        fixture.preferences.set(ScreenshotSearchProviders::defaultsKey, QStringLiteral("bing"));
        QCOMPARE(hud->searchButton()->text(), QStringLiteral("Search Bing"));

        QVERIFY(type(QStringLiteral("x")));
        QTRY_COMPARE(hud->wordsField()->text(), QStringLiteral("x"));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY(hud->problemLabel()->isVisible());
        QVERIFY(opener.opened().isEmpty());
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(type(QStringLiteral("red panda + bamboo")));
        QTRY_COMPARE(hud->wordsField()->text(), QStringLiteral("red panda + bamboo"));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 10000);
        QCOMPARE(opener.opened().first(),
            QString::fromLatin1(
                ScreenshotSearchFixture::address(QStringLiteral("red panda + bamboo"), ScreenshotSearchProvider::bing)
                    .toEncoded()));
        QCOMPARE(*host.finished, 1);
        QTRY_VERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        // The keyboard goes back to the host.
        QTRY_COMPARE(ProgramDriver::activeWindow(), quint64(host.winId()));
        QVERIFY(host.outcome->text().isEmpty());
    }

    // Escape on the offer, on the words step, or during a download this search started ends the
    // search with nothing opened, no outcome, and no staging folder left.
    void escapeEndsTheSearch_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<QString>("step");
        for (const bool compositor : { false, true }) {
            const char *name = compositor ? "compositor" : "no compositor";
            QTest::addRow("offer, %s", name) << compositor << QStringLiteral("offer");
            QTest::addRow("words, %s", name) << compositor << QStringLiteral("words");
            QTest::addRow("download, %s", name) << compositor << QStringLiteral("download");
        }
    }
    void escapeEndsTheSearch()
    {
        QFETCH(bool, compositor);
        QFETCH(QString, step);
        Compositor running(compositor);
        if (compositor)
            QTRY_VERIFY_WITH_TIMEOUT(FloatingWindowHints::compositorRunning(), 10000);
        RecordingOpener &opener = *m_opener;
        opener.clear();
        std::unique_ptr<ModelServer> server;
        ScreenshotSearchOptions options;
        options.installed = false;
        options.desktopOpener = true;
        if (step == QLatin1String("download")) {
            server = std::make_unique<ModelServer>();
            if (!server->authority.isValid())
                QSKIP("openssl is needed for the loopback server");
            options.store = server->setup(LoopbackHttpsServer::Route::Ending::stall);
        }
        ScreenshotSearchFixture fixture(options);
        HostWindow host(*fixture.controller, ScreenshotSearchFixture::picture());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(click(host.searchButton));
        QTRY_VERIFY(fixture.panelShown());
        HUDPanel *panel = fixture.controller->panel();
        QTRY_COMPARE(ProgramDriver::activeWindow(), quint64(panel->winId()));
        ScreenshotSearchHUD *hud = fixture.controller->hud();
        if (step == QLatin1String("words")) {
            QVERIFY(clickUntil(hud->wordsLink(), [&] { return fixture.controller->stage() == Stage::words; }));
            QTRY_VERIFY(hud->wordsField()->hasFocus());
            QVERIFY(type(QStringLiteral("otter")));
            QTRY_COMPARE(hud->wordsField()->text(), QStringLiteral("otter"));
        } else if (step == QLatin1String("download")) {
            QVERIFY(key(QStringLiteral("Return"))); // the default action: Download
            QTRY_COMPARE(fixture.controller->stage(), Stage::download);
            QTRY_VERIFY(fixture.store->isDownloading());
            QCOMPARE(hud->title(), QStringLiteral("Downloading image recognition"));
            QTRY_VERIFY(!QDir(fixture.folder.filePath(QStringLiteral("models")))
                             .entryList({ QStringLiteral("download-*") }, QDir::Dirs)
                             .isEmpty());
        }
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_COMPARE(*host.finished, 1);
        QTRY_VERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        QTRY_VERIFY(!fixture.store->isDownloading());
        QVERIFY(QDir(fixture.folder.filePath(QStringLiteral("models")))
                    .entryList({ QStringLiteral("download-*") }, QDir::Dirs)
                    .isEmpty());
        QVERIFY(!fixture.store->isInstalled());
        QVERIFY(opener.opened().isEmpty());
        QVERIFY(!fixture.controller->outcome(host.id));
        QVERIFY(host.outcome->text().isEmpty());
    }

    // A model run that takes too long, and a browser that does not open, leave their outcome on
    // the host for about 3 s.
    void failuresLeaveAnOutcome_data()
    {
        QTest::addColumn<bool>("timesOut");
        QTest::addColumn<QString>("message");
        QTest::newRow("time-out") << true << QStringLiteral("Took too long");
        QTest::newRow("no opener") << false << QStringLiteral("No browser opened");
    }
    void failuresLeaveAnOutcome()
    {
        QFETCH(bool, timesOut);
        QFETCH(QString, message);
        RecordingOpener &opener = *m_opener;
        opener.clear();
        if (!timesOut)
            opener.remove();
        ScreenshotSearchOptions options;
        options.desktopOpener = true;
        options.timeout = timesOut ? 800ms : 20s;
        ScreenshotSearchFixture fixture(options);
        if (timesOut)
            fixture.standIn.behave(QStringLiteral("sleep"));
        HostWindow host(*fixture.controller, ScreenshotSearchFixture::picture());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QElapsedTimer clock;
        clock.start();
        qint64 setAt = -1;
        qint64 clearedAt = -1;
        QObject::connect(fixture.controller.get(), &ScreenshotSearchController::outcomeChanged, &host,
            [&] { (fixture.controller->lastOutcome() ? setAt : clearedAt) = clock.elapsed(); });
        QVERIFY(click(host.searchButton));
        QTRY_COMPARE_WITH_TIMEOUT(host.outcome->text(), message, 15000);
        QCOMPARE(*host.finished, 1);
        QVERIFY(!host.glow->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(host.outcome->text().isEmpty(), 6000);
        QVERIFY2(
            clearedAt - setAt >= 2900 && clearedAt - setAt <= 4000, qPrintable(QString::number(clearedAt - setAt)));
        QVERIFY(opener.opened().isEmpty());
    }

    // The download from the model server: its progress, the check, then the search runs.
    void downloadThenSearch()
    {
        ModelServer server;
        if (!server.authority.isValid())
            QSKIP("openssl is needed for the loopback server");
        RecordingOpener &opener = *m_opener;
        opener.clear();
        ScreenshotSearchOptions options;
        options.installed = false;
        options.desktopOpener = true;
        options.store = server.setup(LoopbackHttpsServer::Route::Ending::whole);
        ScreenshotSearchFixture fixture(options);
        QStringList titles;
        HostWindow host(*fixture.controller, ScreenshotSearchFixture::picture());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(click(host.searchButton));
        QTRY_VERIFY(fixture.panelShown());
        ScreenshotSearchHUD *hud = fixture.controller->hud();
        QObject::connect(fixture.store.get(), &SearchModelStore::changed, hud, [hud, &titles] {
            if (titles.isEmpty() || titles.last() != hud->title())
                titles << hud->title();
        });
        QVERIFY(click(hud->downloadButton()));
        // A download and its check under run-time checks on a busy machine take their time.
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 60000);
        QVERIFY(fixture.store->isInstalled());
        QVERIFY2(titles.contains(QStringLiteral("Downloading image recognition")), qPrintable(titles.join(u'|')));
        QVERIFY2(titles.contains(QStringLiteral("Checking the download")), qPrintable(titles.join(u'|')));
        QCOMPARE(opener.opened().first(),
            QString::fromLatin1(ScreenshotSearchFixture::address(QStringLiteral("striped lorikeet")).toEncoded()));
        QTRY_COMPARE(*host.finished, 1);
    }
};

QTEST_MAIN(TestScreenshotSearchDesktop)
#include "tst_screenshotsearch_desktop.moc"
