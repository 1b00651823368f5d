#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/ProgramDriver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ProgramDriver;

namespace {

// The orange of the mark that a damaged record's tile shows.
const QColor warningOrange(255, 149, 0);

} // namespace

// The library keeps to its own folder, as the running program shows it: a record whose revision folder
// is a link to another folder of the user's is shown as damaged and never trashed, and files that are
// no files (a pipe, a link to a device) neither hang the program's pictures nor keep them reading.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class LibraryConfinementDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    static QByteArray png(const QColor &color)
    {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString newFolder() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

    // Adds a record to the index whose file lies at `fileName` below the media folder, as whatever
    // laid it there left it.
    static bool addRecord(const QString &fileName, LibraryMediaKind kind, const QDateTime &at)
    {
        LibraryHistoryStore store(libraryRoot());
        QList<LibraryItem> items = store.load().value();
        items.append(LibraryItem(QUuid::createUuid(), kind, fileName, at, 320, 200));
        return store.save(items).ok();
    }

    std::optional<QString> libraryWindow() const
    {
        const QStringList shown = windowsTitled(m_program.processId(), QStringLiteral("All Captures"));
        return shown.isEmpty() ? std::nullopt : std::optional<QString>(shown.first());
    }

    // Pixels of about the colour in the window, as the screen shows it.
    static int pixelsLike(const QString &window, const QColor &color)
    {
        const std::optional<QRect> frame = windowGeometry(window);
        const std::unique_ptr<XcbScreenGrabber> grabber = XcbScreenGrabber::create();
        if (!frame || !grabber)
            return -1;
        const QImage shown = grabber->grabArea(*frame, false).image.convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                count += qAbs(qRed(row[x]) - color.red()) < 16 && qAbs(qGreen(row[x]) - color.green()) < 16
                    && qAbs(qBlue(row[x]) - color.blue()) < 16;
        }
        return count;
    }

private Q_SLOTS:
    void cleanup()
    {
        endProgram(m_program);
        QDir(libraryRoot()).removeRecursively();
    }

    void aRevisionFolderLinkedOutsideIsShownDamagedAndNeverTrashed()
    {
        // The user's Documents, and a library whose newest record names a file in them through a
        // revision folder that is a link.
        const QString documents = qEnvironmentVariable("HOME") + QStringLiteral("/Documents");
        const QByteArray report = png(QColor(30, 90, 200));
        QVERIFY(write(documents + QStringLiteral("/Report.png"), report));
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare().ok());
        QVERIFY(store.addImage(png(QColor(40, 160, 80)), 320, 200, LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime().addSecs(-120)));
        const QString linked = newFolder();
        QCOMPARE(::symlink(QFile::encodeName(documents).constData(),
                     QFile::encodeName(store.mediaPath() + QLatin1Char('/') + linked).constData()),
            0);
        QVERIFY(
            addRecord(linked + QStringLiteral("/Report.png"), LibraryMediaKind::image, QDateTime::currentDateTime()));
        const QList<LibraryItem> before = records();
        QCOMPARE(before.size(), 2);

        // The window opens at launch with the newest capture, the linked one, selected.
        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(libraryWindow().has_value(), 20000);
        const QString window = *libraryWindow();
        QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, QColor(40, 160, 80)) > 1000, 10000);
        QVERIFY(activate(window));
        QVERIFY(pressKeys(QStringLiteral("ctrl+BackSpace")));

        // The program says it cannot, and leaves the file and the record where they are.
        const auto answered = [&] {
            return !alerts(m_program.processId()).isEmpty()
                || !QFileInfo::exists(documents + QStringLiteral("/Report.png"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(answered(), 10000);
        QCOMPARE(contents(documents + QStringLiteral("/Report.png")), report);
        QVERIFY(!alerts(m_program.processId()).isEmpty());
        QCOMPARE(records().size(), 2);
        const QDir trash(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"));
        QVERIFY(trash.entryList(QDir::Files).isEmpty());
        QVERIFY(dismiss(alerts(m_program.processId()).first()));
        QTRY_VERIFY_WITH_TIMEOUT(alerts(m_program.processId()).isEmpty(), 10000);
        // Still shown, still as damaged.
        QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, warningOrange) > 20, 10000);
        QCOMPARE(contents(documents + QStringLiteral("/Report.png")), report);
        QVERIFY(stopProgram(m_program));
        QCOMPARE(records().size(), 2);
    }

    void aPictureThatNeverDecodesIsNotReadAgain()
    {
        // A capture file that is a file but no picture: each time its tile was painted, its picture was
        // asked for again, and the failure brought the next paint.
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare().ok());
        QVERIFY(store.addImage(png(QColor(40, 160, 80)), 320, 200, LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime()));
        const QString fileName = newFolder() + QStringLiteral("/Broken.png");
        const QString broken = store.mediaPath() + QLatin1Char('/') + fileName;
        QVERIFY(write(broken, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(4096, '\x5a')));
        QVERIFY(addRecord(fileName, LibraryMediaKind::image, QDateTime::currentDateTime().addSecs(-60)));

        // Every opening of the broken file, as the system reports it. Its closings are watched too: the
        // system folds an event into the one before it when the two are alike, and alternating
        // openings and closings never are.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(broken).constData(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0);
        int opened = 0;
        const auto opens = [&] {
            alignas(struct inotify_event) char events[4096];
            for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
                for (ssize_t at = 0; at < got;) {
                    const auto *event = reinterpret_cast<const struct inotify_event *>(events + at);
                    opened += (event->mask & IN_OPEN) != 0;
                    at += ssize_t(sizeof(struct inotify_event) + event->len);
                }
            }
            return opened;
        };

        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(libraryWindow().has_value(), 20000);
        const QString window = *libraryWindow();
        QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, QColor(40, 160, 80)) > 1000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(opens() >= 1, 10000);
        // The grid is laid out again twice (a search that finds nothing, then every capture again).
        QVERIFY(activate(window));
        QVERIFY(pressKeys(QStringLiteral("ctrl+f")));
        QVERIFY(typeText(QStringLiteral("zzzz")));
        QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, QColor(40, 160, 80)) == 0, 10000);
        for (int i = 0; i < 4; ++i)
            QVERIFY(pressKeys(QStringLiteral("BackSpace")));
        QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, QColor(40, 160, 80)) > 1000, 10000);
        // Opened by the grid once, and at most once more by the reader of recognised text.
        QVERIFY2(opens() <= 2, qPrintable(QString::number(opens())));
        ::close(watch);
        QVERIFY(stopProgram(m_program));
    }

    void filesThatAreNoFilesNeitherHangNorLoop()
    {
        // A pipe in a revision folder, pictures and a movie linked to a device without end.
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare().ok());
        QVERIFY(store.addImage(png(QColor(40, 160, 80)), 320, 200, LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime().addSecs(-600)));
        const QDateTime now = QDateTime::currentDateTime();
        struct Laid
        {
            const char *name;
            LibraryMediaKind kind;
            bool pipe;
        };
        int minutes = 0;
        for (const Laid &laid :
            { Laid { "Pipe.png", LibraryMediaKind::image, true }, Laid { "Pipe.mp4", LibraryMediaKind::movie, true },
                Laid { "Zero.png", LibraryMediaKind::image, false },
                Laid { "Zero.gif", LibraryMediaKind::gif, false } }) {
            const QString fileName = newFolder() + QLatin1Char('/') + QLatin1String(laid.name);
            const QString path = store.mediaPath() + QLatin1Char('/') + fileName;
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            const QByteArray name = QFile::encodeName(path);
            QCOMPARE(laid.pipe ? ::mkfifo(name.constData(), 0600) : ::symlink("/dev/zero", name.constData()), 0);
            QVERIFY(addRecord(fileName, laid.kind, now.addSecs(-60 * ++minutes)));
        }

        // Twice: a quit while the pictures are asked for ends, and the start after it is not refused.
        for (int run = 0; run < 2; ++run) {
            QVERIFY(startProgram(m_program));
            QTRY_VERIFY_WITH_TIMEOUT(libraryWindow().has_value(), 20000);
            const QString window = *libraryWindow();
            // The ordinary capture's picture is on screen: the grid has asked for every picture.
            QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, QColor(40, 160, 80)) > 1000, 10000);
            if (run == 1) {
                // Every record is drawn, the four that are no files with the mark of damage.
                QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(window, warningOrange) > 80, 10000);
            }
            QVERIFY(stopProgram(m_program));
        }
        QCOMPARE(records().size(), 5);
    }
};

QTEST_MAIN(LibraryConfinementDesktopTest)
#include "tst_libraryconfinement_desktop.moc"
