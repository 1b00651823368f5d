#include "Framewright/Library/CaptureLibrary.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPromise>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

// The library facade over a library in a temporary folder: storing with and without naming by
// content, adding files and clipboard contents, looking items up, exporting and copying.
class CaptureLibraryTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CaptureLibrary> m_library;
    QStringList m_events; // "alert …", "notice …", "editor …", "media …", "saved …"
    int m_titleRequests = 0;
    QStringList m_titleLines;
    std::shared_ptr<QPromise<QStringList>> m_pendingTitles;

    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    void makeLibrary(const QString &rootPath)
    {
        CaptureLibrary::Environment environment;
        environment.alert = [this](const QString &text) { m_events << QStringLiteral("alert ") + text; };
        environment.notice = [this](const QString &title, const QString &message, const QString &symbol) {
            m_events << QStringLiteral("notice %1|%2|%3").arg(title, message, symbol);
        };
        environment.openEditor = [this](const QImage &image, const std::optional<LibraryItem> &item) {
            m_events << QStringLiteral("editor %1x%2 %3")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(item ? LibraryCaptureSources::rawValue(*item->source) : QStringLiteral("none"));
        };
        environment.openMedia = [this](const LibraryItem &item) {
            m_events << QStringLiteral("media %1").arg(LibraryMediaKinds::rawValue(item.kind));
        };
        environment.titleLines = [this](const QImage &) {
            ++m_titleRequests;
            if (m_pendingTitles)
                return m_pendingTitles->future();
            return QtFuture::makeReadyFuture(m_titleLines);
        };
        environment.mediaTitleLines = [this](const QString &) { return QtFuture::makeReadyFuture(m_titleLines); };
        m_library = std::make_unique<CaptureLibrary>(environment, *m_preferences, rootPath);
    }

    // Stores and waits for the answer.
    std::optional<LibraryItem> save(const QImage &image, const std::optional<CaptureApp> &app = std::nullopt,
        LibraryCaptureSource source = LibraryCaptureSource::area)
    {
        std::optional<std::optional<LibraryItem>> answer;
        m_library->saveNamed(image, source, app, QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000))
            return std::nullopt;
        return *answer;
    }

    QString timestamp() const
    {
        return CaptureFileName::timestamp(QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)), QTimeZone::systemTimeZone());
    }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_events.clear();
        m_titleRequests = 0;
        m_titleLines.clear();
        m_pendingTitles.reset();
        makeLibrary(root());
    }

    void cleanup()
    {
        m_library.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void storesWithTheDateNameAndOneNotification()
    {
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        const QImage picture = PatternWindow::pattern(QSize(64, 48));
        const std::optional<LibraryItem> item = save(picture, CaptureApp(QStringLiteral("Editor")));
        QVERIFY(item);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m_titleRequests, 0);
        QCOMPARE(item->captureFileName->stem, QStringLiteral("Lumatrope ") + timestamp());
        QCOMPARE(item->pixelWidth, 64);
        QCOMPARE(*item->source, LibraryCaptureSource::area);
        QVERIFY(samePixels(QImage(m_library->store().filePath(*item)), picture));
        QCOMPARE(m_library->current(*item), item);
        QVERIFY(samePixels(m_library->image(*item), picture));
    }

    void namesFromTheWindowTitleWithoutReadingText()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)),
            CaptureApp(QStringLiteral("Text Editor"), std::nullopt, QStringLiteral("Budget Plan - Text Editor")));
        QVERIFY(item);
        QCOMPARE(m_titleRequests, 0);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(item->captureFileName->stem, QStringLiteral("Budget Plan ") + timestamp());
        QCOMPARE(item->captureFileName->origin, CaptureFileName::Origin::automatic);
        QVERIFY(item->fileName.endsWith(QStringLiteral("/Budget Plan ") + timestamp() + QStringLiteral(".png")));
    }

    void namesFromTheRecognisedText()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        m_titleLines = { QStringLiteral("Quarterly Report") };
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(item);
        QCOMPARE(m_titleRequests, 1);
        QCOMPARE(item->captureFileName->stem, QStringLiteral("Quarterly Report ") + timestamp());
    }

    void anItemTrashedWhileItIsNamedGivesNothing()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        m_pendingTitles = std::make_shared<QPromise<QStringList>>();
        m_pendingTitles->start();
        std::optional<std::optional<LibraryItem>> answer;
        m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime(),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; });
        QVERIFY(!answer.has_value());
        // Stored on the writer thread, then named once the title lines arrive.
        QTRY_COMPARE(m_titleRequests, 1);
        const LibraryItem stored = m_library->store().load().value().first();
        LibraryHistoryStore store(root());
        QVERIFY(store.removeItem(stored.id).ok());
        m_pendingTitles->addResult(QStringList { QStringLiteral("Some Title") });
        m_pendingTitles->finish();
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!answer->has_value());
    }

    void aStoreFailureIsReportedAndAnswersNothing()
    {
        // A file where the library folder should be.
        m_library.reset();
        QVERIFY(QDir(root()).removeRecursively());
        QFile blocker(root());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        makeLibrary(root());
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        QVERIFY(!save(PatternWindow::pattern(QSize(8, 8))));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(
            m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save this capture to the library.")),
            qPrintable(m_events.first()));
    }

    void presentingFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("event");
        QTest::newRow("a picture is stored as a new capture")
            << "shot.jpg" << QByteArray() << true << "editor 20x10 file";
        QTest::newRow("a GIF is copied") << "loop.gif" << QByteArray("GIF89a") << true << "media gif";
        QTest::newRow("a movie in capitals is copied") << "take.MP4" << QByteArray("movie") << true << "media movie";
        QTest::newRow("anything else is refused")
            << "notes.txt" << QByteArray("text") << false
            << "alert Lumatrope could not add this file to the library.\n\nThe operation couldn’t be completed.";
    }

    void presentingFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(bool, added);
        QFETCH(QString, event);
        const QString path = m_isolated->tempDir() + QLatin1Char('/') + fileName;
        QDir().mkpath(m_isolated->tempDir());
        if (contents.isEmpty()) {
            QVERIFY(PatternWindow::pattern(QSize(20, 10)).save(path, "JPEG"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QCOMPARE(m_library->presentFile(path, LibraryCaptureSource::file), added);
        QTRY_COMPARE(m_events, QStringList { event });
        QCOMPARE(m_library->store().load().value().size(), added ? 1 : 0);
    }

    void clipboardImageOrNotice()
    {
        QGuiApplication::clipboard()->clear();
        m_library->openClipboard();
        QCOMPARE(m_events,
            QStringList { QStringLiteral("notice Nothing to open|The clipboard has no image or movie.|doc") });
        m_events.clear();
        auto *data = new QMimeData;
        data->setImageData(PatternWindow::pattern(QSize(12, 6)));
        data->setUrls({ QUrl::fromLocalFile(QStringLiteral("/nonexistent.gif")) });
        QGuiApplication::clipboard()->setMimeData(data);
        m_library->openClipboard();
        QTRY_COMPARE(m_events, QStringList { QStringLiteral("editor 12x6 clipboard") });
    }

    void humanNames()
    {
        const QDateTime date(QDate(2023, 1, 2), QTime(3, 4, 5));
        QCOMPARE(m_library->name(std::nullopt, date).stem,
            QStringLiteral("Lumatrope ") + CaptureFileName::timestamp(date, QTimeZone::systemTimeZone()));
        LibraryItem loose(QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/b.png"),
            QDateTime(QDate(2020, 6, 7), QTime(8, 9, 10)));
        QCOMPARE(m_library->name(loose, date).stem,
            QStringLiteral("Lumatrope ") + CaptureFileName::timestamp(loose.createdAt, QTimeZone::systemTimeZone()));
    }

    void exportsGetFreeNames()
    {
        const QString folder = m_isolated->root() + QStringLiteral("/Exports");
        QVERIFY(QDir().mkpath(folder));
        m_preferences->set(QStringLiteral("exportDirectory"), folder);
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(30, 20)));
        QVERIFY(item);
        const QString stem = item->captureFileName->stem;
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            const std::optional<QString> path
                = m_library->exportImage(PatternWindow::pattern(QSize(30, 20)), item->createdAt, item);
            QVERIFY(path);
            written << QFileInfo(*path).fileName();
        }
        QCOMPARE(written,
            (QStringList {
                stem + QStringLiteral(".png"), stem + QStringLiteral(" 2.png"), stem + QStringLiteral(" 3.png") }));
        QVERIFY(samePixels(QImage(folder + QLatin1Char('/') + written.first()), PatternWindow::pattern(QSize(30, 20))));

        m_preferences->set(QStringLiteral("screenshotFormat"), QStringLiteral("jpeg"));
        QVERIFY(m_library->exportImage(PatternWindow::pattern(QSize(30, 20)), item->createdAt, item)
                    ->endsWith(QStringLiteral(".jpg")));
        QVERIFY(m_events.isEmpty());
    }

    void exportFolderDefaultsToTheDesktopAndIsNeverCreated()
    {
        m_preferences->set(QStringLiteral("exportDirectory"), QString());
        QCOMPARE(m_library->exportDirectory(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        m_preferences->set(QStringLiteral("exportDirectory"), m_isolated->root() + QStringLiteral("/Gone"));
        QVERIFY(
            !m_library->exportImage(PatternWindow::pattern(QSize(4, 4)), QDateTime::currentDateTime(), std::nullopt));
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save to Gone.\n\n")),
            qPrintable(m_events.first()));
        QVERIFY(!QFileInfo::exists(m_isolated->root() + QStringLiteral("/Gone")));
    }

    void copyPutsTheImageOnTheClipboard()
    {
        const QImage picture = PatternWindow::pattern(QSize(16, 9));
        m_library->copyImage(picture);
        QVERIFY(samePixels(QGuiApplication::clipboard()->image(), picture));
    }

    void recognisedTextIsStoredForTheSameFileOnly()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(item);
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        LibraryItem stale = *item;
        stale.fileName = QStringLiteral("OTHER/x.png");
        bool written = false;
        m_library->storeOCRText(QStringLiteral("nope"), stale, [&written] { written = true; });
        QTRY_VERIFY(written);
        QCOMPARE(changes.size(), 0);
        written = false;
        m_library->storeOCRText(QString(), *item, [&written] { written = true; });
        QTRY_VERIFY(written);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m_library->current(*item)->ocrText, QString());
    }
};

QTEST_MAIN(CaptureLibraryTest)
#include "tst_capturelibrary.moc"
