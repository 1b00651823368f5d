// The web search of a capture in the running program, as a user starts it: the library's item menu
// "Search this" over a real library, the stand-in recognition program where the program looks for its
// runtime (beside a private install of it), a model folder laid out as an install leaves it, and a
// recording xdg-open first on PATH. The panel, its words step and Escape are driven with xdotool.

#include "Framewright/RecordingOpener.h"
#include "Framewright/ScreenshotSearchFixture.h"
#include "Framewright/Search/ScreenshotSearchHUD.h"
#include "Framewright/Search/SearchThumbnail.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Search/ScreenshotSearchProvider.h"
#include "Platform/Paths/Paths.h"
#include "Support/ProgramDriver.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

const QString panelTitle = QStringLiteral("Search this");

// The model folder of the program's store, as an install leaves it (sparse files and the marker).
ModelStoreSetup programModels()
{
    ModelStoreSetup setup;
    setup.root = Paths::modelFolder();
    return setup;
}

// A capture of shapes without text: the search finds a subject in it, and the program's background
// text reader finds no text, so the item menu keeps its entries without "Copy Text".
QImage capture()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 40));
    painter.drawEllipse(QRect(40, 40, 110, 110));
    painter.setBrush(QColor(40, 110, 190));
    painter.drawRect(QRect(180, 60, 100, 90));
    return image;
}

} // namespace

class ScreenshotSearchProgramTest : public QObject
{
    Q_OBJECT

    RecordingOpener m_opener;
    QTemporaryDir m_install;
    QString m_executable;
    QString m_runtime;
    QTemporaryDir m_record;
    QProcess m_program;
    QString m_library;
    // Where "Type words instead" sits inside the offer panel, measured on a panel of the test's own.
    QPoint m_wordsLink;
    QSize m_offerSize;

    // The stand-in answers with these words after a moment, recording what it was given.
    void behave(const QString &words, int delayMilliseconds)
    {
        QFile sidecar(m_runtime + QStringLiteral("/llama-mtmd-cli.mode"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sidecar.write(QStringLiteral("mode=slow\nvalue={\"query\":\"%1\"}\nrecord=%2\ndelay=%3\n")
                          .arg(words, m_record.path())
                          .arg(delayMilliseconds)
                          .toUtf8());
    }
    bool standInStarted() const { return QFile::exists(m_record.filePath(QStringLiteral("argv"))); }

    static bool setEngine(const QString &engine)
    {
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        return preferences.set(ScreenshotSearchProviders::defaultsKey, engine);
    }

    // Starts the program and waits for the library it opens at launch.
    void start()
    {
        m_opener.clear();
        QDir(m_record.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_record.path()));
        QVERIFY(startInstalledProgram(m_program, m_executable));
        const qint64 pid = m_program.processId();
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(pid, QStringLiteral("All Captures")).isEmpty(), 30000);
        m_library = windowsTitled(pid, QStringLiteral("All Captures")).first();
        QVERIFY(activate(m_library));
    }

    void stop()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    // "Search this", the fourth entry of the item menu of the grid's one tile (beside the sidebar, below
    // the toolbar and the day's heading).
    bool searchFromItemMenu()
    {
        const QRect frame = windowGeometry(m_library).value_or(QRect());
        return !frame.isEmpty() && activate(m_library) && chooseFromContextMenu(frame.topLeft() + QPoint(440, 220), 4);
    }

    QStringList panels() const { return windowsTitled(m_program.processId(), panelTitle); }

    QString expected(const QString &words, ScreenshotSearchProvider provider) const
    {
        return QString::fromLatin1(ScreenshotSearchFixture::address(words, provider).toEncoded());
    }

private Q_SLOTS:
    void initTestCase()
    {
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(capture().save(&buffer, "PNG"));
        QVERIFY(store.addImage(png, 320, 200, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTime()));

        // The program looks for its runtime beside itself, as this test's own build does.
        m_executable = installProgram(m_install.path());
        QVERIFY(!m_executable.isEmpty());
        const QString runtime
            = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(Paths::searchRuntimeFolder());
        m_runtime = QDir::cleanPath(m_install.path() + QStringLiteral("/bin/") + runtime);
        QVERIFY(QDir().mkpath(m_runtime));
        const QString standIn = m_runtime + QStringLiteral("/llama-mtmd-cli");
        QVERIFY(QFile::copy(QStringLiteral(FW_SEARCH_STAND_IN), standIn));
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The offer panel as the program lays it out for the same picture: the words link's place in it.
        ScreenshotSearchOptions options;
        options.installed = false;
        ScreenshotSearchFixture twin(options);
        QVERIFY(twin.controller->search(capture(), nullptr, QUuid::createUuid(), {}));
        QTRY_VERIFY(twin.panelShown());
        HUDPanel *panel = twin.controller->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // Measured once the panel has been fitted to its wrapped texts and holds still.
        QSize last;
        const auto settled = [&] {
            const QSize now = panel->size();
            const bool still = now == last && now == panel->fittingSize();
            last = now;
            return still;
        };
        QTRY_VERIFY(settled());
        QWidget *link = twin.controller->hud()->wordsLink();
        m_wordsLink = link->mapTo(panel, QPoint(link->width() / 4, link->height() / 2));
        m_offerSize = panel->size();
        twin.controller->cancel();
        QTRY_VERIFY(HUDPanel::visibleWindowIDs().isEmpty());
    }

    // A slot that failed leaves its program running: the next one starts its own.
    void cleanup() { endProgram(m_program); }

    // Without the model the offer maps and takes the keyboard; Escape ends the search with nothing
    // opened, no run and the keyboard given back.
    void withoutTheModelTheOfferTakesTheKeyboardAndEscapeEndsIt()
    {
        QVERIFY(setEngine(QStringLiteral("bing")));
        start();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(searchFromItemMenu());
        QTRY_COMPARE_WITH_TIMEOUT(panels().size(), 1, 20000);
        const QString panel = panels().first();
        // A floating panel that holds the keyboard.
        QVERIFY(windowStates(panel).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), panel.toULongLong(), 10000);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(panels().isEmpty(), 10000);
        // The keyboard goes back to the window that had it.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), m_library.toULongLong(), 10000);
        QVERIFY(m_opener.opened().isEmpty());
        QVERIFY(!standInStarted());
        QVERIFY(!QFile::exists(Paths::modelFolder()) || QDir(Paths::modelFolder()).isEmpty());
        stop();
    }

    // Without the model, words typed instead go to the engine of the preferences.
    void typedWordsReachTheOpener()
    {
        QVERIFY(setEngine(QStringLiteral("bing")));
        start();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(searchFromItemMenu());
        QTRY_COMPARE_WITH_TIMEOUT(panels().size(), 1, 20000);
        const QString panel = panels().first();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), panel.toULongLong(), 10000);
        // The panel settles at its fitted size; it is the size of the test's own offer panel.
        std::optional<QRect> frame;
        QTRY_VERIFY2_WITH_TIMEOUT((frame = windowGeometry(panel)) && frame->size() == m_offerSize,
            qPrintable(QStringLiteral("%1x%2 against %3x%4")
                           .arg(frame.value_or(QRect()).width())
                           .arg(frame.value_or(QRect()).height())
                           .arg(m_offerSize.width())
                           .arg(m_offerSize.height())),
            10000);
        QVERIFY(clickAt(frame->topLeft() + m_wordsLink));
        // The words step grows the panel by its field; the field has the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT((frame = windowGeometry(panel)) && frame->size() != m_offerSize, 10000);
        QVERIFY(typeText(QStringLiteral("red panda + bamboo")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened().size(), 1, 15000);
        QCOMPARE(
            m_opener.opened().first(), expected(QStringLiteral("red panda + bamboo"), ScreenshotSearchProvider::bing));
        QTRY_VERIFY_WITH_TIMEOUT(panels().isEmpty(), 10000);
        QVERIFY(!standInStarted());
        stop();
    }

    // With the model installed no panel maps: the stand-in is given the capture and its words open
    // at the engine of the preferences.
    void withTheModelTheRecognisedWordsOpen()
    {
        ScreenshotSearchFixture::layOut(programModels());
        QVERIFY(setEngine(QStringLiteral("duckDuckGo")));
        behave(QStringLiteral("rainbow lorikeet & nest"), 1500);
        start();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(searchFromItemMenu());
        bool panelMapped = false;
        const auto opened = [&] {
            panelMapped = panelMapped || !panels().isEmpty();
            return m_opener.opened().size() == 1;
        };
        // Wall-clock deadline: each look at the windows takes its time on a loaded machine.
        QVERIFY(QTest::qWaitFor(opened, 30000));
        QVERIFY(!panelMapped);
        QCOMPARE(m_opener.opened().first(),
            expected(QStringLiteral("rainbow lorikeet & nest"), ScreenshotSearchProvider::duckDuckGo));
        QVERIFY(m_opener.opened().first().startsWith(QStringLiteral("https://duckduckgo.com/")));
        QVERIFY(standInStarted());
        // It was given the capture and the model of the program's own store.
        QVERIFY(!QImage(m_record.filePath(QStringLiteral("capture.png"))).isNull());
        QFile argv(m_record.filePath(QStringLiteral("argv")));
        QVERIFY(argv.open(QIODevice::ReadOnly));
        const QList<QByteArray> arguments = argv.readAll().split('\0');
        const qsizetype model = arguments.indexOf(QByteArrayLiteral("-m"));
        QVERIFY(model >= 0 && model + 1 < arguments.size());
        QVERIFY2(QString::fromLocal8Bit(arguments.at(model + 1)).startsWith(Paths::modelFolder() + QLatin1Char('/')),
            arguments.at(model + 1).constData());
        // One search: a second run would have opened a second address.
        QVERIFY(!QTest::qWaitFor([this] { return m_opener.opened().size() > 1; }, 2000));
        stop();
    }
};

QTEST_MAIN(ScreenshotSearchProgramTest)
#include "tst_screenshotsearchprogram_desktop.moc"
