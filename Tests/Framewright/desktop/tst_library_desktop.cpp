#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/StandIns/LibraryAnswers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Platform/Paths/Paths.h"
#include "Support/PatternWindow.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {

// Runs a tool while the event loop keeps serving the clipboard it reads from.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return {};
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return process.readAllStandardOutput();
}

QImage page(const QString &text)
{
    QImage image(QSize(900, 200), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(QPoint(40, 120), text);
    return image;
}

} // namespace

// The library on a real desktop: what other programs read from the clipboard after a copy, the desktop
// trash, and the background reader filling the index with the text of a stored screenshot. Copying and
// trashing a stored capture have no road in the running program until its library window and cards
// arrive, so the library runs in this process here; the reader is also driven through the program (see
// tst_librarytext_desktop).
class LibraryDesktopTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CaptureLibrary> m_library;
    QString m_root;

    LibraryItem store(const QImage &image)
    {
        std::optional<LibraryItem> stored;
        m_library->saveNamed(image, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTime(),
            [&stored](const CaptureLibrary::SavedCapture &saved) { stored = saved.item; });
        // Stored on the library's writer thread.
        (void)QTest::qWaitFor([&stored] { return stored.has_value(); }, 10000);
        return *stored;
    }

private Q_SLOTS:
    void init()
    {
        m_root = QDir::temp().filePath(QStringLiteral("library-desktop-%1").arg(QCoreApplication::applicationPid()));
        QDir(m_root).removeRecursively();
        m_preferences = std::make_unique<PreferencesStore>(m_root + QStringLiteral("/preferences.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), *m_preferences, m_root);
        QTRY_VERIFY(m_library->recordsKnown());
    }

    void cleanup()
    {
        m_library.reset();
        m_preferences.reset();
        QDir(m_root).removeRecursively();
    }

    void otherProgramsPasteTheImageAndANamedFile()
    {
        const QImage picture = PatternWindow::pattern(QSize(40, 30));
        const LibraryItem item = store(picture);
        QVERIFY(LibraryHistoryStore(m_root)
                    .updateCaptureFileName(
                        CaptureFileName(QStringLiteral("Quarterly chart"), CaptureFileName::Origin::manual), item.id,
                        std::nullopt)
                    .ok());
        // An older index may show a name its file does not bear; the copy handed out bears it.
        QList<LibraryItem> items = m_library->store().load().value();
        items.first().captureFileName = CaptureFileName(QStringLiteral("Board deck"), CaptureFileName::Origin::manual);
        QVERIFY(LibraryHistoryStore(m_root).save(items).ok());

        m_library->copy(items.first());
        QByteArray targets;
        // The file is named and the picture read on the library's writer; the clipboard follows.
        QVERIFY(QTest::qWaitFor(
            [&] {
                targets = run(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "TARGETS", "-o" });
                return targets.contains("text/uri-list");
            },
            10000));
        QVERIFY2(targets.contains("image/png") && targets.contains("text/uri-list"), targets.constData());
        QVERIFY(targets.contains("x-special/gnome-copied-files"));

        const QImage pasted = QImage::fromData(
            run(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "image/png", "-o" }), "PNG");
        QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));

        const QList<QByteArray> uris
            = run(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "text/uri-list", "-o" })
                  .trimmed()
                  .split('\n');
        QCOMPARE(uris.size(), 1);
        const QString path = QUrl::fromEncoded(uris.first().trimmed()).toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Board deck.png"));
        QFile copy(path), stored(m_library->store().filePath(items.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly) && stored.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), stored.readAll());
    }

    void trashingGoesToTheDesktopTrash()
    {
        const LibraryItem item = store(PatternWindow::pattern(QSize(8, 8)));
        const QString file = m_library->store().filePath(item);
        const QString name = QFileInfo(file).fileName();
        QCOMPARE(trashAndWait(*m_library, item), true);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(m_library->store().load().value().isEmpty());
        const QString trash = Paths::dataHome() + QStringLiteral("/Trash");
        QVERIFY2(QFileInfo::exists(trash + QStringLiteral("/files/") + name), qPrintable(trash));
        QVERIFY(QFileInfo::exists(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));
    }

    void theReaderFillsTheIndexAfterItsDelay()
    {
        LibraryTextRecognition recognition;
        LibraryTextReader reader(*m_library, recognition);
        const LibraryItem item = store(page(QStringLiteral("Invoice Number 4711")));
        QTest::qWait(1000);
        QVERIFY(!m_library->current(item)->ocrText); // not before the delay
        QTRY_VERIFY_WITH_TIMEOUT(m_library->current(item)->ocrText.has_value(), 30000);
        QVERIFY2(m_library->current(item)->ocrText->contains(QStringLiteral("Invoice")),
            qPrintable(*m_library->current(item)->ocrText));
    }
};

QTEST_MAIN(LibraryDesktopTest)
#include "tst_library_desktop.moc"
